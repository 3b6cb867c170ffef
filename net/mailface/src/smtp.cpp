// The SMTP family: the open session and the one-call send of a message composed from texts.
#include "common.h"

using mailface::AddContents;
using mailface::AddTexts;
using mailface::ApiLock;
using mailface::Guard;
using mailface::Live;

namespace {
CIMSmtp* Smtp(void* handle) { return Live<CIMSmtp>(handle, kObjSmtp); }

bool Arguments(CIMSmtp& smtp, bool good) {
  smtp.SetErrorCode(good ? 0 : kMailfaceErrorArgument);
  return good;
}

CSmtpSession* Session(CIMSmtp& smtp, intptr_t value) {
  auto* session = reinterpret_cast<CSmtpSession*>(value);
  return value && smtp.m_sessions.count(session) ? session : nullptr;
}

// Composes and builds the message of SP_SendMail; false at the first refusal.
bool Compose(CMailText& mail, const char* subject, const char* from, const char* to, const char* cc, const char* bcc,
             const char* contentType, const char* name, const char* body, int bodyLength, int attachCount,
             const char* const* attachTypes, const char* const* attachNames, const char* const* attachContents,
             const int32_t* const* attachLengths) {
  if (!mail.EntryRoot(0, subject, from, to, cc, bcc)) return false;
  if (!mail.AddMain(contentType, name, name, nullptr, mailface::Counted(body, bodyLength))) return false;
  if (attachCount > 0) {
    CStringArray types, names;
    CStringPtrArray contents;
    AddTexts(types, attachTypes, attachCount);
    AddTexts(names, attachNames, attachCount);
    if (!AddContents(contents, attachContents, attachLengths, attachCount)) return false;
    const CStringArray* given = attachNames ? &names : nullptr;
    if (!mail.AddAttach(&types, given, given, nullptr, &contents)) return false;
  }
  return mail.BuildMailText(0) != 0;
}
}  // namespace

CIMSmtp::~CIMSmtp() {
  for (CSmtpSession* session : m_sessions) ExecCloseServer(session);
}

extern "C" {
intptr_t SP_ExecOpenServer(void* handle, const char* server, int port, int count) {
  Guard api(ApiLock());
  CIMSmtp* smtp = Smtp(handle);
  if (!smtp || !Arguments(*smtp, server != nullptr)) return 0;
  CSmtpSession* session;
  {
    SessionRun run(smtp->m_runningThread);
    session = smtp->ExecOpenServer(server, port, count);
  }
  if (session) smtp->m_sessions.insert(session);
  return reinterpret_cast<intptr_t>(session);
}

int SP_ExecSendMail(void* handle, intptr_t sessionValue, void* mailHandle, int sequence, int total) {
  Guard api(ApiLock());
  CIMSmtp* smtp = Smtp(handle);
  if (!smtp) return 0;
  CSmtpSession* session = Session(*smtp, sessionValue);
  auto* mail = Live<CIMMailText>(mailHandle, kObjMailText);
  if (!Arguments(*smtp, session && mail)) return 0;
  SessionRun run(smtp->m_runningThread);
  return smtp->ExecSendMail(session, mail, sequence, total);
}

int SP_ExecCloseServer(void* handle, intptr_t sessionValue) {
  Guard api(ApiLock());
  CIMSmtp* smtp = Smtp(handle);
  if (!smtp) return 0;
  CSmtpSession* session = Session(*smtp, sessionValue);
  if (!Arguments(*smtp, session != nullptr)) return 0;
  smtp->m_sessions.erase(session);
  SessionRun run(smtp->m_runningThread);
  return smtp->ExecCloseServer(session);
}

int SP_SendMail(void* handle, const char* server, int port, const char* subject, const char* from, const char* to,
                const char* cc, const char* bcc, const char* contentType, const char* name, const char* body,
                int bodyLength, int attachCount, const char* const* attachTypes, const char* const* attachNames,
                const char* const* attachContents, const int32_t* const* attachLengths) {
  Guard api(ApiLock());
  CIMSmtp* smtp = Smtp(handle);
  if (!smtp) return 0;
  bool good = server && port != 0 && subject && from && (to || cc || bcc) && contentType && body && bodyLength > 0 &&
              (attachCount == 0 || (attachTypes && attachContents && attachLengths));
  if (!Arguments(*smtp, good)) return 0;
  CIMMailText mail;
  if (!Compose(mail, subject, from, to, cc, bcc, contentType, name, body, bodyLength, attachCount, attachTypes,
               attachNames, attachContents, attachLengths))
    return 0;
  SessionRun run(smtp->m_runningThread);
  CSmtpSession* session = smtp->ExecOpenServer(server, port, 1);
  BOOL sent = session && smtp->ExecSendMail(session, &mail, -1, -1);
  BOOL closed = session && smtp->ExecCloseServer(session);
  return session && sent && closed ? 1 : 0;
}
}  // extern "C"
