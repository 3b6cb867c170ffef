// Whole POP3 sessions: the one-call forms and the open session.
#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "mailwire/dataope.h"
#include "mailwire/mailtext.h"
#include "mailwire/pop3.h"

namespace {

// Server positions by id: each wanted id takes the first position left for it.
class Selection {
 public:
  Selection(const CStringArray& ids, const CDWordArray& numbers) {
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
      if (!ids[i].IsEmpty() && i < numbers.GetSize() && numbers[i] != 0)
        index_[ids[i].str()].push_back(static_cast<int>(i));
  }
  std::vector<int> Pick(const CStringArray& wanted) {
    std::vector<int> out;
    for (INT_PTR i = 0; i < wanted.GetSize(); ++i) {
      auto it = index_.find(wanted[i].str());
      if (wanted[i].IsEmpty() || it == index_.end()) continue;
      out.push_back(it->second.front());
      it->second.pop_front();
      if (it->second.empty()) index_.erase(it);
    }
    return out;
  }

 private:
  std::unordered_map<std::string, std::deque<int>> index_;
};

}  // namespace

BOOL CPop3::Report(std::initializer_list<std::pair<LPCSTR, int>> values) {
  if (!GetCallBackProc()) return TRUE;
  CArgumentMap arguments, result;
  arguments.RemoveAll();
  result.RemoveAll();
  for (auto& [key, value] : values) arguments.AddInt(key, value);
  return GetCallBackProc()(GetCallBackParam(), &arguments, &result) != 0;
}

BOOL CPop3::StopAnswer() {
  ExecForceCancel();
  return FALSE;
}

void CPop3::DeletePicked(const CDWordArray& numbers, const std::vector<int>& picked, int& deleted) {
  const int n = static_cast<int>(picked.size());
  if (n == 0 || !(Report({{"Del_iTotalCount", n}, {"Del_iCount", 0}}) || StopAnswer())) return;
  for (int k = 0; k < n; ++k) {
    if (!Report({{"Del_iTotalCount", n}, {"Del_iCount", k + 1}})) {
      StopAnswer();
      return;
    }
    BOOL ok = SendDele(static_cast<int>(numbers[picked[static_cast<size_t>(k)]]));
    ++deleted;
    if (!ok) return;
  }
}

BOOL CPop3::Login(int apop, const CString& greeting, const CString& server, const CString& user,
                  const CString& password) {
  return apop == 1 ? SendApop(greeting, server, user, password) : SendUserPass(server, user, password);
}

int CPop3::Opening(int apop, const CString& server, int port, const CString& user, const CString& password,
                   CDWordArray& numbers, CDWordArray& sizes, CStringArray& ids, int& statCount, int* resetCount) {
  if (!LockAccount(server, user)) return 0;
  for (int method = 0;; ++method) {
    if (resetCount) *resetCount = 0;
    CString greeting;
    int size = 0, count = 0, total = 0;
    statCount = 0;
    if (!Connect(server, port, greeting) || !Login(apop, greeting, server, user, password) ||
        !SendStat(statCount, size))
      return 0;
    if (statCount == 0 || size == 0) return -1;
    if (!SendList(count, total, numbers, sizes)) return 0;
    BOOL found = FALSE;
    if (method == 0) {
      CDWordArray uidlNumbers;
      found = SendUidl(uidlNumbers, ids);
      if (found) numbers.Copy(uidlNumbers);
    } else {
      m_errorCode = 0;
      found = method == 1 ? SendUidlByTop(numbers, sizes, ids) : SendUidlByRetr(numbers, sizes, ids);
    }
    if (found) {
      // A server whose UIDL and LIST disagree on the count: only the messages both name.
      INT_PTR n = std::min(ids.GetSize(), std::min(numbers.GetSize(), sizes.GetSize()));
      ids.SetSize(n);
      numbers.SetSize(n);
      sizes.SetSize(n);
      return 1;
    }
    QuitKeepingError();
    CloseSocket();
    if (method == 2) {
      SetErrorCode(kMailErrorNoUidl);
      return 0;
    }
  }
}

BOOL CPop3::Ending() {
  QuitKeepingError();
  CloseSocket();
  UnlockAccount();
  return GetLastError() == 0;
}

BOOL CPop3::ExecAuth(int apop, const CString& server, int port, const CString& user, const CString& password) {
  if (!LockAccount(server, user)) return FALSE;
  CString greeting;
  if (Connect(server, port, greeting)) Login(apop, greeting, server, user, password);
  return Ending();
}

int CPop3::ExecAuthDialog(int apop, const CString& server, int port, const CString& user, CString& password,
                          int& save) {
  if (!LockAccount(server, user)) return 3000;
  int result = 3000;
  for (;;) {
    CString greeting;
    if (!Connect(server, port, greeting)) {
      SetErrorCode(kMailErrorAuth);
      result = 3000;
      break;
    }
    result =
        apop == 1 ? SendApopEx(greeting, server, user, password, save) : SendUserPassEx(server, user, password, save);
    QuitKeepingError();
    CloseSocket();
    if (result == 0) break;
    if (result != 1000) {
      SetErrorCode(kMailErrorAuth);
      break;
    }
  }
  UnlockAccount();
  return result;
}

BOOL CPop3::ExecGetServerMailInfoSV(int apop, int headersOnly, const CString& server, int port, const CString& user,
                                    const CString& password, CStringArray& ids, CStringArray& subjects,
                                    CStringArray& senders, CStringArray& dates, CDWordArray& sizes) {
  if (!LockAccount(server, user)) return FALSE;
  CDWordArray numbers;
  int count = 0;
  int opened = Opening(apop, server, port, user, password, numbers, sizes, ids, count, nullptr);
  subjects.RemoveAll();
  senders.RemoveAll();
  dates.RemoveAll();
  if (opened == 1) {
    if (!Report({{"Recv_iTotalCount", count}, {"Recv_iCount", 0}})) StopAnswer();
    for (int i = 0; i < count && i < numbers.GetSize() && !IsForceCanceled(); ++i) {
      if (!Report({{"Recv_iTotalCount", count}, {"Recv_iCount", i + 1}})) {
        StopAnswer();
        break;
      }
      CString text;
      DWORD size = i < sizes.GetSize() ? sizes[i] : 0;
      BOOL ok = headersOnly != 1 && size > 0 && size < 0x8000
                    ? SendRetr(static_cast<int>(numbers[i]), text, static_cast<int>(size))
                    : SendTop(static_cast<int>(numbers[i]), 0, text);
      if (!ok) break;
      CMailText mail;
      mail.ParseServerMailInfo(text);
      subjects.Add(mail.GetSubjectD());
      senders.Add(mail.GetFromD());
      CString date;
      date.Format("%d", mail.GetSendTimeD());
      dates.Add(date);
    }
  }
  BOOL ok = Ending();
  UnlockAccount();
  return ok && GetLastError() == 0;
}

BOOL CPop3::ExecRecvMailSV(int apop, const CString& server, int port, const CString& user, const CString& password,
                           int deleteAfter, const CStringArray& wanted, CStringPtrArray& texts) {
  texts.RemoveAll();
  CDWordArray numbers, sizes;
  CStringArray ids;
  int count = 0;
  int opened = Opening(apop, server, port, user, password, numbers, sizes, ids, count, nullptr);
  if (opened == 1) {
    std::vector<int> picked = Selection(ids, numbers).Pick(wanted);
    const int n = static_cast<int>(picked.size());
    bool all = Report({{"Recv_iTotalCount", n}, {"Recv_iCount", 0}}) || StopAnswer();
    int received = 0;
    for (int k = 0; all && k < n; ++k) {
      int i = picked[static_cast<size_t>(k)];
      int size = static_cast<int>(sizes[i]);
      if (!Report({{"Recv_iTotalCount", n}, {"Recv_iCount", k + 1}}) ||
          !Report({{"Recv_iTotalByte", size}, {"Recv_iByte", 0}})) {
        all = StopAnswer();
        break;
      }
      CString text;
      if (!SendRetr(static_cast<int>(numbers[i]), text, size)) {
        all = false;
        break;
      }
      texts.Add(text);
      ++received;
      if (!Report({{"Recv_iTotalByte", size}, {"Recv_iByte", size}})) all = StopAnswer();
    }
    if (all && received == n && deleteAfter == 1)
      for (int k = n - 1; k >= 0; --k) SendDele(static_cast<int>(numbers[picked[static_cast<size_t>(k)]]));
  }
  return Ending();
}

BOOL CPop3::ExecDeleteMailSV(int apop, const CString& server, int port, const CString& user, const CString& password,
                             const CStringArray& wanted, int& deleted) {
  deleted = 0;
  CDWordArray numbers, sizes;
  CStringArray ids;
  int count = 0;
  if (Opening(apop, server, port, user, password, numbers, sizes, ids, count, &deleted) == 1) {
    std::vector<int> picked = Selection(ids, numbers).Pick(wanted);
    DeletePicked(numbers, picked, deleted);
  }
  return Ending();
}

BOOL CPop3::ExecDeleteMailOfRecieve(int apop, const CString& server, int port, const CString& user,
                                    const CString& password, const CString& statePath, int& deleted) {
  CMailUniqueID state(m_pOwnerWnd, statePath, server, user);
  deleted = 0;
  if (!LockAccount(server, user)) return FALSE;
  bool read = state.Read() != 0;
  if (!read) {
    SetErrorCode(kMailErrorUidlRead);
  } else {
    CDWordArray numbers, sizes;
    CStringArray ids;
    int count = 0;
    if (Opening(apop, server, port, user, password, numbers, sizes, ids, count, &deleted) == 1) {
      CStringArray recorded;
      for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        if (state.Lookup(ids[i])) recorded.Add(ids[i]);
      std::vector<int> picked = Selection(ids, numbers).Pick(recorded);
      DeletePicked(numbers, picked, deleted);
    }
  }
  // The state file is written back only once the server took QUIT, and only from lines that
  // were read.
  BOOL quit = QuitKeepingError();
  CloseSocket();
  if (read && quit && !state.Write()) SetErrorCode(kMailErrorUidlWrite);
  UnlockAccount();
  UnlockAccount();
  return GetLastError() == 0;
}

BOOL CPop3::ExecGetUIDL(int apop, const CString& server, int port, const CString& user, const CString& password,
                        const CString& statePath, int& newCount) {
  CMailUniqueID state(m_pOwnerWnd, statePath, server, user);
  newCount = 0;
  if (!LockAccount(server, user)) return FALSE;
  CDWordArray numbers, sizes;
  CStringArray ids;
  int count = 0;
  if (Opening(apop, server, port, user, password, numbers, sizes, ids, count, &newCount) == 1) {
    if (!state.Read()) {
      SetErrorCode(kMailErrorUidlRead);
    } else if (!Report({{"Uidl_iCount", 0}})) {
      StopAnswer();
    } else {
      for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        if (state.Lookup(ids[i])) continue;
        if (!Report({{"Uidl_iCount", newCount + 1}})) {
          StopAnswer();
          break;
        }
        ++newCount;
      }
    }
  }
  Ending();
  UnlockAccount();
  return GetLastError() == 0;
}

BOOL CPop3::ExecGetNewMailHeaders(int apop, int headersOnly, const CString& server, int port, const CString& user,
                                  const CString& password, const CString& statePath, int& newCount, int& totalSize,
                                  CStringArray& ids, CDWordArray& sizes, CStringPtrArray& headers) {
  CMailUniqueID state(m_pOwnerWnd, statePath, server, user);
  newCount = totalSize = 0;
  ids.RemoveAll();
  sizes.RemoveAll();
  headers.RemoveAll();
  if (!LockAccount(server, user)) return FALSE;
  CDWordArray numbers, serverSizes;
  CStringArray serverIds;
  int count = 0;
  if (Opening(apop, server, port, user, password, numbers, serverSizes, serverIds, count, nullptr) == 1) {
    if (!state.Read()) {
      SetErrorCode(kMailErrorUidlRead);
    } else {
      std::vector<int> remembered;
      for (INT_PTR i = 0; i < serverIds.GetSize(); ++i) {
        if (state.Lookup(serverIds[i])) continue;
        remembered.push_back(static_cast<int>(i));
        ids.Add(serverIds[i]);
        sizes.Add(i < serverSizes.GetSize() ? serverSizes[i] : 0);
        headers.Add(CString());
      }
      const int n = static_cast<int>(remembered.size());
      bool go = Report({{"Uidl_iTotalCount", n}, {"Uidl_iCount", 0}}) || StopAnswer();
      for (int k = 0; go && k < n; ++k) {
        if (!Report({{"Uidl_iTotalCount", n}, {"Uidl_iCount", k + 1}})) {
          StopAnswer();
          break;
        }
        int i = remembered[static_cast<size_t>(k)];
        DWORD size = i < serverSizes.GetSize() ? serverSizes[i] : 0;
        CString header;
        if (headersOnly != 1 && size > 0 && size < 0x8000) {
          CString text;
          if (!SendRetr(static_cast<int>(numbers[i]), text, static_cast<int>(size))) break;
          CDataOpe ope;
          ope.DivideHeader(text, header);
        } else if (!SendTop(static_cast<int>(numbers[i]), 0, header)) {
          break;
        }
        headers.SetAt(k, header);
        ++newCount;
        totalSize += static_cast<int>(size);
      }
    }
  }
  Ending();
  UnlockAccount();
  return GetLastError() == 0;
}

// ---- the open session

CPop3Session* CPop3::ExecOpenServer(int apop, const CString& server, int port, const CString& user,
                                    const CString& password, const CString& statePath, DWORD sizeLimit,
                                    CDWordArray& newNumbers) {
  newNumbers.RemoveAll();
  {
    CPop3Session* session = new (std::nothrow) CPop3Session;
    if (!session) {
      SetErrorCode(kMailErrorMemory);
      return nullptr;
    }
    if (!session->state.Open(statePath, server, user)) {
      delete session;
      return nullptr;
    }
    if (!LockAccount(server, user)) {
      delete session;
      return nullptr;
    }
    if (!session->state.Read()) {
      SetErrorCode(kMailErrorUidlRead);
      ExecCloseServer(session);
      return nullptr;
    }
    session->stateRead = true;
    int count = 0;
    int opened =
        Opening(apop, server, port, user, password, session->numbers, session->sizes, session->ids, count, nullptr);
    UnlockAccount();  // Opening's own lock; the session keeps the first
    if (opened != 1) {
      // Nothing was learnt from the server: the file stays as it is.
      session->stateRead = false;
      ExecCloseServer(session);
      return nullptr;
    }
    session->state.KeepOnly(session->ids);
    session->numberIndex.InitHashTable(4001);
    for (INT_PTR i = 0; i < session->ids.GetSize() && i < session->numbers.GetSize(); ++i) {
      DWORD number = session->numbers[i];
      session->numberIndex[number] = static_cast<int>(i);
      DWORD size = i < session->sizes.GetSize() ? session->sizes[i] : 0;
      if (number != 0 && !session->state.Lookup(session->ids[i]) && (sizeLimit == 0 || size < sizeLimit))
        newNumbers.Add(number);
    }
    session->newCount = static_cast<int>(newNumbers.GetSize());
    if (GetCallBackProc()) {
      session->progress = 1;
      if (!Report({{"Recv_iTotalCount", session->newCount}, {"Recv_iCount", 0}})) {
        StopAnswer();
        ExecCloseServer(session);
        newNumbers.RemoveAll();
        return nullptr;
      }
    }
    return session;
  }
}

POSITION CPop3::ExecRecvMail(CPop3Session* session, DWORD number, CString& text) {
  text.Empty();
  int i = 0;
  if (!session || !session->numberIndex.Lookup(number, i)) return nullptr;
  int size = i < session->sizes.GetSize() ? static_cast<int>(session->sizes[i]) : 0;
  if (!Report({{"Recv_iTotalCount", session->newCount}, {"Recv_iCount", session->progress}})) {
    StopAnswer();
    return nullptr;
  }
  ++session->progress;
  if (!Report({{"Recv_iTotalByte", size}, {"Recv_iByte", 0}})) {
    StopAnswer();
    return nullptr;
  }
  if (!SendRetr(static_cast<int>(number), text, size)) return nullptr;
  // A message without a readable Date counts as received now.
  int sent = static_cast<int>(CMailText::GetSendTimeFromText(text).GetTime());
  POSITION entry = session->state.Add(session->ids[i], sent >= 0 ? sent : CMailUniqueID::Now());
  if (!Report({{"Recv_iTotalByte", size}, {"Recv_iByte", size}})) {
    StopAnswer();
    return nullptr;
  }
  return entry;
}

BOOL CPop3::ExecDeleteMail(CPop3Session* session, DWORD number) {
  int i = 0;
  if (!session || !session->numberIndex.Lookup(number, i)) return 0;
  if (!SendDele(static_cast<int>(number))) return 0;
  return session->state.RemoveAt(session->ids[i]);
}

BOOL CPop3::ExecDeleteExpiredMail(CPop3Session* session, int days, int hours, int minutes, int seconds) {
  if (!session) return FALSE;
  CStringArray expired;
  session->state.GetExpiredIds(days, hours, minutes, seconds, expired);
  std::vector<int> picked = Selection(session->ids, session->numbers).Pick(expired);
  const int n = static_cast<int>(picked.size());
  if (n == 0) return TRUE;
  if (!Report({{"Del_iTotalCount", n}, {"Del_iCount", 0}})) return StopAnswer();
  for (int k = 0; k < n; ++k) {
    if (!Report({{"Del_iTotalCount", n}, {"Del_iCount", k + 1}})) return StopAnswer();
    int i = picked[static_cast<size_t>(k)];
    if (!SendDele(static_cast<int>(session->numbers[i]))) return FALSE;
    session->state.RemoveAt(session->ids[i]);
  }
  return TRUE;
}

BOOL CPop3::ExecReset(CPop3Session* session) {
  if (!session) return 0;
  return SendRset();
}

BOOL CPop3::ExecCloseServer(CPop3Session* session) {
  if (!session) return 0;
  // The received ids go to the file only once the server has committed the session.
  BOOL quit = QuitKeepingError();
  CloseSocket();
  if (session->stateRead && quit && !session->state.Write()) SetErrorCode(kMailErrorUidlWrite);
  UnlockAccount();
  delete session;
  return GetLastError() == 0;
}
