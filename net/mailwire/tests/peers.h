// Real peers of the socket tests on 127.0.0.1: the python3 line server of tests/data and a
// dovecot POP3 server with a configuration of its own (plaintext password file and maildirs
// in a folder of the test, a free loopback port). Nothing here speaks TLS.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pel/ports.h"
#include "pel/testing.h"
#include "winsock/winsock.h"

extern char** environ;

namespace mailpeers {

using pel::testing::FreePort;
using pel::testing::WaitListening;

// A child process with its output in a file, ended with SIGTERM when the object goes.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }
  bool Start(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int r = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) pid_ = -1;
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The line server of tests/data/lineserver.py in one of its modes, on a free port.
class LineServer {
 public:
  bool Start(const std::string& mode) {
    folder_ = scratch_.path();
    port_ = FreePort();
    return child_.Start({"/usr/bin/python3", std::string(PEL_TEST_DATA_DIR) + "/lineserver.py", mode,
                         std::to_string(port_)},
                        folder_ + "/log") &&
           WaitForPort();
  }
  int Port() const { return port_; }

 private:
  // The server writes its port file once it listens; a test connection would use up its one
  // accept.
  bool WaitForPort() {
    for (int i = 0; i < 200; ++i) {
      std::ifstream log(folder_ + "/log");
      std::string line;
      if (std::getline(log, line) && line == "listening") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  pel::testing::ScratchDir scratch_{"line"};
  std::string folder_;
  int port_ = 0;
  Child child_;
};

// A python3 server of tests/data on a free port, started with the port first and the given
// arguments after it; up once it prints "listening".
class ScriptServer {
 public:
  bool Start(const std::string& script, const std::vector<std::string>& args) {
    folder_ = scratch_.path();
    port_ = FreePort();
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(PEL_TEST_DATA_DIR) + "/" + script,
                                     std::to_string(port_)};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!child_.Start(argv, folder_ + "/log")) return false;
    for (int i = 0; i < 400; ++i) {
      std::ifstream log(folder_ + "/log");
      std::string line;
      if (std::getline(log, line) && line == "listening") return true;
      usleep(25000);
    }
    return false;
  }
  int Port() const { return port_; }
  const std::string& Folder() const { return folder_; }
  std::string Log() const {
    std::ifstream in(folder_ + "/log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Stop() { child_.Stop(); }

 private:
  pel::testing::ScratchDir scratch_{"script"};
  std::string folder_;
  int port_ = 0;
  Child child_;
};

// dovecot's POP3 service for the given users ("name", "password"), their maildirs empty.
class Pop3Server {
 public:
  static constexpr const char* kProgram = "/usr/sbin/dovecot";
  bool apop = false;  // APOP offered (a time stamp in the greeting)
  // As root: the user the mail folders belong to and the mail processes run as (dovecot's own
  // user unless set; a mail server that delivers into them may need its own).
  std::string mailUser;

  // False (with the reason in Error()) when dovecot is missing or does not come up.
  bool Start(const std::vector<std::pair<std::string, std::string>>& users) {
    if (access(kProgram, X_OK) != 0) return Fail("dovecot is not installed (scripts/packages/dovecot.txt)");
    // As root, dovecot runs its mail processes as its own user, which cannot pass through
    // the test's private folders: its folder is then one of its own in /tmp (mode 0711),
    // removed when the server goes. Otherwise every process runs as the caller.
    bool root = geteuid() == 0;
    if (root) {
      char pattern[] = "/tmp/pellucrane-pop3-XXXXXX";
      if (!mkdtemp(pattern)) return Fail("no folder");
      shared_ = folder_ = pattern;
      chmod(folder_.c_str(), 0711);
    } else {
      folder_ = scratch_.path();
    }
    port_ = FreePort();
    namespace fs = std::filesystem;
    for (const char* sub : {"run", "state", "mail"}) fs::create_directories(folder_ + "/" + sub);
    std::string internal = root ? "dovecot" : UserName();
    std::string login = root ? "dovenull" : internal;
    uid_t mailUid = getuid();
    gid_t mailGid = getgid();
    if (root) {
      passwd* p = getpwnam(mailUser.empty() ? "dovecot" : mailUser.c_str());
      if (!p) return Fail("no user " + (mailUser.empty() ? std::string("dovecot") : mailUser));
      mailUid = p->pw_uid;
      mailGid = p->pw_gid;
    }
    {
      std::ofstream passwords(folder_ + "/users");
      for (auto& [name, password] : users) passwords << name << ":{PLAIN}" << password << "\n";
    }
    chmod((folder_ + "/users").c_str(), 0600);
    for (auto& user : users) {
      for (const char* sub : {"/new", "/cur", "/tmp"}) fs::create_directories(Maildir(user.first) + sub);
    }
    if (root) {
      Chown(folder_ + "/mail", mailUid, mailGid);
      // The password file is read by the auth process, which runs as dovecot's own user.
      passwd* auth = getpwnam("dovecot");
      if (!auth || chown((folder_ + "/users").c_str(), auth->pw_uid, auth->pw_gid) != 0)
        return Fail("cannot hand the password file over");
    }
    std::ofstream conf(folder_ + "/dovecot.conf");
    conf << "protocols = pop3\n"
         << "listen = 127.0.0.1\n"
         << "base_dir = " << folder_ << "/run\n"
         << "state_dir = " << folder_ << "/state\n"
         << "log_path = " << folder_ << "/dovecot.log\n"
         << "ssl = no\n"
         << "disable_plaintext_auth = no\n"
         << "auth_mechanisms = plain" << (apop ? " apop" : "") << "\n"
         << "mail_location = maildir:" << folder_ << "/mail/%u\n"
         << "default_internal_user = " << internal << "\n"
         << "default_login_user = " << login << "\n"
         << "first_valid_uid = " << (mailUid ? mailUid : 1) << "\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << folder_ << "/users\n}\n"
         << "userdb {\n  driver = static\n  args = uid=" << mailUid << " gid=" << mailGid << " home=" << folder_
         << "/mail/%u\n}\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << port_
         << "\n  }\n}\n"
         << "service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n}\n";
    conf.close();
    if (!child_.Start({kProgram, "-F", "-c", folder_ + "/dovecot.conf"}, folder_ + "/master.out"))
      return Fail("dovecot did not start");
    if (!WaitListening(port_)) return Fail("dovecot does not listen; see " + folder_ + "/dovecot.log");
    return true;
  }

  // Puts a message into the user's maildir as a new mail.
  bool AddMessage(const std::string& user, const std::string& text) {
    static int counter = 0;
    std::string path = Maildir(user) + "/new/" + std::to_string(time(nullptr)) + "." + std::to_string(++counter) +
                       ".pellucrane";
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (geteuid() == 0) {
      passwd* p = getpwnam(mailUser.empty() ? "dovecot" : mailUser.c_str());
      if (p && chown(path.c_str(), p->pw_uid, p->pw_gid) != 0) return false;
    }
    return static_cast<bool>(out);
  }

  int Port() const { return port_; }
  const std::string& Folder() const { return folder_; }
  const std::string& Error() const { return error_; }
  std::string Maildir(const std::string& user) const { return folder_ + "/mail/" + user; }
  void Stop() { child_.Stop(); }
  ~Pop3Server() {
    Stop();
    if (!shared_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(shared_, ignored);
    }
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }
  static std::string UserName() {
    passwd* p = getpwuid(geteuid());
    return p ? p->pw_name : "nobody";
  }
  static void Chown(const std::string& top, uid_t uid, gid_t gid) {
    namespace fs = std::filesystem;
    if (chown(top.c_str(), uid, gid) != 0) return;
    for (auto& e : fs::recursive_directory_iterator(top)) {
      if (chown(e.path().c_str(), uid, gid) != 0) return;
    }
  }
  pel::testing::ScratchDir scratch_{"pop3"};
  std::string folder_, error_, shared_;
  int port_ = 0;
  Child child_;  // stopped before the folder goes
};

}  // namespace mailpeers
