// The SSH road's pure functions, the askpass answer and run_ssh's failure paths that
// need no server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include "engine/environment_names.h"
#include "engine/ssh/databases.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/ssh/ssh.h"
#include "engine/ssh/ssh_errors.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/process.h"
#include "platform/wide_text.h"
#include "ssh/support.h"


namespace {

// The options every ssh gets before the login's own.
std::vector<std::string> fixed_options(const std::string& data) {
  // The order is part of the expectation, since whole argument lists are compared. The known_hosts
  // path has quotes inside the argument because ssh parses the option's value itself and would
  // take a path with a blank for two files.
  std::vector<std::string> out = {"-o", "ConnectTimeout=15",
                                  "-o", "ServerAliveInterval=30",
                                  "-o", "ServerAliveCountMax=4",
                                  "-o", "StrictHostKeyChecking=accept-new",
                                  "-o", "UserKnownHostsFile=\"" + data + "/known_hosts\"",
                                  "-o", "LogLevel=ERROR",
                                  "-o", "LogVerbose=none",
                                  "-T"};
  // ssh keeps the first value it meets for these options and reads the command line before its
  // configuration files, so what stands here wins over a forwarding, a RemoteCommand or a shared
  // connection set in the user's own configuration.
  for (const char* option :
       {"ControlMaster=no", "ControlPath=none", "ClearAllForwardings=yes", "Tunnel=no",
        "SessionType=default", "ForkAfterAuthentication=no", "RemoteCommand=none",
        "PermitLocalCommand=no", "ForwardX11=no", "ForwardAgent=no", "AddKeysToAgent=no",
        "NoHostAuthenticationForLocalhost=no", "UpdateHostKeys=no"}) {
    out.push_back("-o");
    out.push_back(option);
  }
  return out;
}

// A key login with a blank in the key's path and a port other than 22, so both show in the
// arguments. Tests that need a password login set use_password and password on their copy.
rv::Server key_server() {
  rv::Server s;
  s.id = 3;
  s.name = "tienda";
  s.host = "10.0.0.5";
  s.user = "keyuser";
  s.port = 2222;
  s.key_file = "/Users/x/.ssh/id ed25519";
  return s;
}

}  // namespace

TEST(SshArgs, KeyAndPasswordModes) {
  TempDataFolder data;
  rv::Server s = key_server();
  std::vector<std::string> want = {"-p", "2222"};
  for (auto& o : fixed_options(data.path())) want.push_back(o);
  // Key mode must fail instead of asking: BatchMode=yes turns prompts off, and the preferred
  // methods hold none that takes a typed password. IdentitiesOnly=yes keeps an agent's other keys
  // from being offered before the one chosen.
  for (const char* o : {"-o", "BatchMode=yes", "-o", "PubkeyAuthentication=yes", "-o",
                        "PreferredAuthentications=gssapi-with-mic,hostbased,publickey", "-i",
                        "/Users/x/.ssh/id ed25519", "-o", "IdentitiesOnly=yes", "--",
                        "keyuser@10.0.0.5", "echo hola"})
    want.push_back(o);
  EXPECT_EQ(rv::ssh_args(s, "echo hola"), want);

  // key_file is still set here, yet neither it nor IdentitiesOnly may appear in password mode. The
  // password is not among the arguments either, where a process listing would show it; it travels
  // through the askpass file. One prompt per login means a refused password is not tried again.
  s.use_password = true;
  s.password = "secret";
  want = {"-p", "2222"};
  for (auto& o : fixed_options(data.path())) want.push_back(o);
  for (const char* o :
       {"-o", "BatchMode=no", "-o", "PasswordAuthentication=yes", "-o",
        "KbdInteractiveAuthentication=yes", "-o",
        "PreferredAuthentications=password,keyboard-interactive", "-o", "PubkeyAuthentication=no",
        "-o", "NumberOfPasswordPrompts=1", "--", "keyuser@10.0.0.5", "echo hola"})
    want.push_back(o);
  EXPECT_EQ(rv::ssh_args(s, "echo hola"), want);
}

TEST(SshArgs, KeyFileTrimmedOrLeftOut) {
  TempDataFolder data;
  rv::Server s = key_server();
  // A key file of blanks alone counts as none, so ssh falls back on its default keys and its
  // agent. IdentitiesOnly has to go together with "-i".
  s.key_file = "   ";
  auto args = rv::ssh_args(s, "x");
  EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 0);
  EXPECT_EQ(std::count(args.begin(), args.end(), "IdentitiesOnly=yes"), 0);
  // Without the key's options the list ends with the preferred methods, "--", the destination and
  // the command, which puts the methods fourth from the end.
  EXPECT_EQ(args[args.size() - 4],
            "PreferredAuthentications=gssapi-with-mic,hostbased,publickey");

  // Only the ends are trimmed. The blank inside the name needs no quotes, because "-i" takes the
  // whole next argument as the path.
  s.key_file = "  /k/id rsa \t";
  args = rv::ssh_args(s, "x");
  auto i = std::find(args.begin(), args.end(), "-i");
  ASSERT_NE(i, args.end());
  EXPECT_EQ(*(i + 1), "/k/id rsa");
}

// A user or host typed as "-o..." must stay the destination, never become an option.
TEST(SshArgs, DestinationCannotBecomeAnOption) {
  TempDataFolder data;
  rv::Server s = key_server();
  s.user = "-oProxyCommand=touch /tmp/pwned";
  s.host = "-x";
  const auto args = rv::ssh_args(s, "id");
  ASSERT_GE(args.size(), 3u);
  // What follows the one "--" is read by position: first the destination, then the command. The
  // user's leading dash opens the joined word "user@host", so without the "--" ssh would read that
  // word as -o with a ProxyCommand.
  EXPECT_EQ(args[args.size() - 3], "--");
  EXPECT_EQ(args[args.size() - 2], "-oProxyCommand=touch /tmp/pwned@-x");
  EXPECT_EQ(args.back(), "id");
  EXPECT_EQ(std::count(args.begin(), args.end(), "--"), 1);
}

// ssh reads "%" in a file option as one of its tokens ("unknown key %b"); the data
// folder's own are written "%%", so the path means what it says.
TEST(SshArgs, PercentInTheDataFolderIsDoubled) {
  TempFolder home("percent");
  // Holds a single "%" and a pair, since each sign is doubled on its own: "%" gives "%%" and "%%"
  // gives "%%%%". A pair must not be taken for one that is already escaped. The expected text uses
  // home.path() unchanged, so the temporary folder's own path must hold no "%".
  const std::string folder = home.path() + "/a%b c%%";
  ScopedEnv config("QEL_VXQBK_CONFIG", folder.c_str());
  const auto args = rv::ssh_args(key_server(), "x");
  const std::string want = "UserKnownHostsFile=\"" + home.path() + "/a%%b c%%%%/known_hosts\"";
  EXPECT_NE(std::find(args.begin(), args.end(), want), args.end()) << want;
}

// The same for the key file: "-i" would look for "%%" literally, so a key under "100%"
// or "a%b c" is named by the option, doubled, and still the only key offered.
TEST(SshArgs, PercentInTheKeyFileIsDoubled) {
  TempDataFolder data;
  rv::Server s = key_server();
  // Three things meet in this path: blanks at the ends that are trimmed, "%" signs that are
  // doubled, and a leading "~" that is passed on as typed for ssh to expand.
  s.key_file = " ~/claves/100%/a%b c%%/id_ed25519 ";
  const auto args = rv::ssh_args(s, "x");
  EXPECT_EQ(std::count(args.begin(), args.end(), "-i"), 0);
  const auto i =
      std::find(args.begin(), args.end(), "IdentityFile=\"~/claves/100%%/a%%b c%%%%/id_ed25519\"");
  ASSERT_NE(i, args.end());
  // The neighbours are checked too: the option needs its own "-o" in front, and IdentitiesOnly=yes
  // has to follow just as it does after "-i".
  EXPECT_EQ(*(i - 1), "-o");
  EXPECT_EQ(*(i + 1), "-o");
  EXPECT_EQ(*(i + 2), "IdentitiesOnly=yes");
}

TEST(QuoteArg, WindowsRules) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"", L"\"\""},
      {L"plain", L"plain"},
      {L"C:\\a\\b\\", L"C:\\a\\b\\"},
      {L"a b\\", L"\"a b\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"x\\\\\"y", L"\"x\\\\\\\\\\\"y\""},
      {L"tab\there", L"\"tab\there\""},
      {L"line\nfeed", L"line\nfeed"},
      {L"a\\\\b c", L"\"a\\\\b c\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(rv::platform::quote_arg(in), want);
}

TEST(ShellQuote, SingleQuotes) {
  // A single quote cannot be escaped inside single quotes, so each one closes the text, adds \'
  // and opens it again. Everything else, such as $ or a backtick, is literal between them. An
  // empty name still has to give '' or the argument would vanish.
  EXPECT_EQ(rv::shell_quote("mi base's"), "'mi base'\\''s'");
  EXPECT_EQ(rv::shell_quote(""), "''");
  EXPECT_EQ(rv::shell_quote("a b\n$x\"`"), "'a b\n$x\"`'");
  EXPECT_EQ(rv::shell_quote("''"), "''\\'''\\'''");
}

TEST(ServerAddress, PortOnlyWhenNot22) {
  // The port is left at its default for the first check, so the address must come out without one.
  rv::Server s;
  s.user = "root";
  s.host = "192.0.2.10";
  EXPECT_EQ(rv::server_address(s), "root@192.0.2.10");
  s.port = 2222;
  EXPECT_EQ(rv::server_address(s), "root@192.0.2.10:2222");
  EXPECT_EQ(rv::ssh_program(), "ssh");
}

TEST(RemoteCommands, PrefixListingAndDump) {
  const std::string prefix = rv::remote_prefix();
  // The two lengths pin the text that is sent to servers: 97 characters of prefix, then 164 of the
  // listing command. A change to either text must be made here as well.
  EXPECT_EQ(prefix.size(), 97u);
  const std::string list = rv::list_databases_command();
  EXPECT_EQ(list.compare(0, 97, prefix), 0);
  EXPECT_EQ(list.size(), 97u + 164u);
  EXPECT_NE(list.find("sudo -n -u postgres"), std::string::npos);
  EXPECT_NE(list.find("pg_database_size"), std::string::npos);
  // These flags shape the lines that parse_databases reads: -X skips the server's psqlrc, -A and
  // -t drop the alignment, headings and row count, and -F sets the bar between name and size.
  EXPECT_EQ(list.substr(97, 27), "R psql -X -A -t -F '|' -c \"");

  EXPECT_EQ(rv::dump_command("mi base's"), prefix + "R pg_dump -Fc 'mi base'\\''s'");
  EXPECT_EQ(rv::dump_command("a"), prefix + "R pg_dump -Fc 'a'");
  // A name with "=" takes another form after the prefix, which the next test spells out, so only
  // the prefix is compared here.
  EXPECT_EQ(rv::dump_command("post=gres").compare(0, 97, prefix), 0);
}

// pg_dump would read these names as connection strings and dump another database, or
// (a leading "-") as one of its options.
TEST(RemoteCommands, ConnectionStringNamesArePinnedToTheName) {
  const std::string prefix = rv::remote_prefix();
  EXPECT_EQ(rv::dump_command("dbname=other"),
            prefix + "R pg_dump -Fc -d 'dbname='\\''dbname=other'\\'''");
  EXPECT_EQ(rv::dump_command("a=b's\\"),
            prefix + "R pg_dump -Fc -d 'dbname='\\''a=b\\'\\''s\\\\'\\'''");
  EXPECT_EQ(rv::dump_command("postgresql://h/x"),
            prefix + "R pg_dump -Fc -d 'dbname='\\''postgresql://h/x'\\'''");
  EXPECT_EQ(rv::dump_command("postgres://h/x"),
            prefix + "R pg_dump -Fc -d 'dbname='\\''postgres://h/x'\\'''");
  EXPECT_EQ(rv::dump_command("-f/tmp/x"),
            prefix + "R pg_dump -Fc -d 'dbname='\\''-f/tmp/x'\\'''");
  // Near misses keep the plain form: "postgresx" has no "://" after the word, and the dash of
  // "a-b" is not the first character.
  EXPECT_EQ(rv::dump_command("postgresx"), prefix + "R pg_dump -Fc 'postgresx'");
  EXPECT_EQ(rv::dump_command("a-b"), prefix + "R pg_dump -Fc 'a-b'");
}

TEST(DatabaseRowId, Fnv1aBlocks) {
  // The id is ~(hash % 999983 + server * 1000000). The hash of empty text is 2166136261, which
  // leaves 173083, so server 1 gives ~1173083 = -1173084. Server 2 gets the same remainder one
  // block of a million further on.
  EXPECT_EQ(rv::database_row_id(1, ""), -1173084);
  EXPECT_EQ(rv::database_row_id(2, ""), ~(173083 + 2000000));
  // FNV-1a("a") = 0xe40c292c.
  EXPECT_EQ(rv::database_row_id(1, "a"), ~static_cast<int32_t>(0xe40c292cu % 999983u + 1000000));
  // Server 1's block runs from ~1000000 = -1000001 down to ~1999982 = -1999983, which are the two
  // bounds checked for each name.
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t id = rv::database_row_id(1, "db" + std::to_string(i));
    EXPECT_LE(id, -1000001);
    EXPECT_GE(id, -1999983);
    seen.insert(id);
  }
  // Two names may share an id. With 2000 names over 999983 remainders about two clashes are to be
  // expected, so the test asks for nearly all to differ, not for all.
  EXPECT_GT(seen.size(), 1990u);
  // 2146 is the last server number whose whole block fits in 32 bits: 2146000000 + 999982 stays
  // below 2147483647, while the block of 2147 would pass it and could turn the id positive.
  EXPECT_LT(rv::database_row_id(2146, "zzz"), 0);
}

namespace {

// Each row's name and size, in order.
std::vector<std::pair<std::string, int64_t>> listed(const std::vector<rv::Row>& rows) {
  // A listed database carries its size in backup_file_size, so each pair holds the two halves of
  // one line.
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& r : rows) out.emplace_back(r.name, r.backup_file_size);
  return out;
}

}  // namespace

TEST(ParseDatabases, LinesToRows) {
  rv::Server s;
  s.id = 4;
  s.name = "srv";
  s.user = "u";
  s.host = "h";
  s.port = 2200;
  // The last bar divides name from size, so "raro|x|12" is the database "raro|x" with 12 bytes.
  // The blank line in between gives no row.
  const auto rows = rv::parse_databases("tienda|8130371\nerp|7500000\n\nraro|x|12\n", s);
  EXPECT_EQ(listed(rows), (std::vector<std::pair<std::string, int64_t>>{
                              {"tienda", 8130371}, {"erp", 7500000}, {"raro|x", 12}}));
  std::set<int32_t> ids;
  // A listed database borrows fields of the general row: odoo_version holds the server's name and
  // status its address. Rows start out marked and idle, with an id below zero.
  for (const auto& r : rows) {
    EXPECT_TRUE(r.marked);
    EXPECT_EQ(r.server_id, 4);
    EXPECT_EQ(r.odoo_version, "srv");
    EXPECT_EQ(r.status, "u@h:2200");
    EXPECT_EQ(r.state, rv::idle);
    EXPECT_EQ(r.id, rv::database_row_id(4, r.name));
    EXPECT_LT(r.id, 0);
    ids.insert(r.id);
  }
  EXPECT_EQ(ids.size(), 3u);
  s.id = 5;
  // The same names on another server must share no id with the first list; the block of a million
  // per server number sees to that.
  const auto other = rv::parse_databases("tienda|8130371\nerp|7500000\n\nraro|x|12\n", s);
  ASSERT_EQ(other.size(), 3u);
  for (const auto& r : other) EXPECT_EQ(ids.count(r.id), 0u);

  // The malformed lines, in order: no name and no bar are both dropped; blanks and a CR after the
  // size are ignored; a missing size counts as 0. The last line is read though it has no line
  // feed.
  const auto odd = rv::parse_databases("|5\nnobar\n  db |7  \r\nempty|\ncr|9\r\ndup|1\ndup|2", s);
  EXPECT_EQ(listed(odd), (std::vector<std::pair<std::string, int64_t>>{
                             {"  db ", 7}, {"empty", 0}, {"cr", 9}, {"dup", 1}, {"dup", 2}}));
  ASSERT_EQ(odd.size(), 5u);
  // Repeated names are not merged. Both rows get the same id, because it is made from the server
  // and the name alone, so an id finds one row only as long as the names differ.
  EXPECT_EQ(odd[3].id, odd[4].id);
}

// A line loses only its end (LF, and a CR before it): blanks at either end of a name are
// the name's own, so " lead" and "lead" are two databases with two ids.
TEST(ParseDatabases, NameIsKeptExactlyAsListed) {
  rv::Server s;
  s.id = 4;
  // The edge cases here are a name that is one blank, which is kept, and a CR just before the bar,
  // which belongs to the name while the CR before the line feed does not. The last two lines hold
  // no bar and give no row.
  const auto rows = rv::parse_databases(
      " lead|5\nlead|6\nlead |7\r\n\tlead\t|8\n |9\nx\r|10\r\n  \n\r\n", s);
  EXPECT_EQ(listed(rows), (std::vector<std::pair<std::string, int64_t>>{{" lead", 5},
                                                                       {"lead", 6},
                                                                       {"lead ", 7},
                                                                       {"\tlead\t", 8},
                                                                       {" ", 9},
                                                                       {"x\r", 10}}));
  std::set<int32_t> ids;
  for (const auto& r : rows) {
    EXPECT_EQ(r.id, rv::database_row_id(4, r.name));
    ids.insert(r.id);
  }
  // Blanks take part in the hash, so " lead", "lead" and "lead " are three ids and a choice of one
  // cannot land on another.
  EXPECT_EQ(ids.size(), rows.size());
}

TEST(ListDatabases, MissingPasswordStartsNoSsh) {
  TempDataFolder data;
  ScopedEnv path("PATH", "/nonexistent");  // an ssh start would give another text
  rv::Server s;
  s.id = 9;
  s.name = "caja";
  s.use_password = true;
  // Listing and testing a server share this road. The event repeats the kind it was asked for,
  // also on failure, so the receiver can tell which request it answers.
  for (int32_t kind : {rv::listing, rv::test}) {
    const rv::Ev ev = rv::list_databases(s, kind);
    EXPECT_EQ(ev.kind, kind);
    EXPECT_EQ(ev.server_id, 9);
    EXPECT_EQ(ev.id, 0);
    EXPECT_TRUE(ev.rows.empty());
    // A failure comes back as text and no rows, with the server's name in front so that the user
    // can tell which of several servers it concerns.
    EXPECT_EQ(ev.text, spanish() ? "caja: Falta la contraseña del servidor: escríbala en Servidores SSH"
                            : "caja: The server password is missing: type it in SSH servers");
  }
}

TEST(SshErrorText, EveryRule) {
  rv::Server key;
  key.user = "keyuser";
  // The two servers differ only in login mode, which matters for "Permission denied": the same
  // line blames the key for one and the user or password for the other.
  rv::Server pass = key;
  pass.use_password = true;
  // Fifty characters past the 200 that are kept, so the cut and its ellipsis show. The case of
  // exactly 200 must come back whole.
  const std::string long_line(250, 'z');
  struct Case {
    int code;
    std::string err;
    bool password;
    std::string es, en;
  };
  // Code -1 means ssh did not start: with blank text the program is missing, any other text is
  // run_ssh's own message and passes unchanged. For the rest the text decides. "sudo: pg_dump:
  // command not found" must mean a missing PostgreSQL, although it starts with "sudo:", while
  // "sudo: not found" is about the user's rights. Where no rule fits, the last line that is not
  // blank is shown without the tool's own prefix, and with no such line the exit code is named.
  const std::vector<Case> cases = {
      {-1, "", false,
       "No encuentro el programa ssh (en Windows: Configuración › Aplicaciones › "
       "Características opcionales › Cliente OpenSSH)",
       "I can't find the ssh program (on Windows: Settings › Apps › Optional features › "
       "OpenSSH Client)"},
      {-1, " \n", false,
       "No encuentro el programa ssh (en Windows: Configuración › Aplicaciones › "
       "Características opcionales › Cliente OpenSSH)",
       "I can't find the ssh program (on Windows: Settings › Apps › Optional features › "
       "OpenSSH Client)"},
      {-1, "No puedo escribir en la carpeta /x", false, "No puedo escribir en la carpeta /x",
       "No puedo escribir en la carpeta /x"},
      {255, "@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n", false,
       "La huella del servidor ha cambiado (¿lo ha reinstalado?): quítelo y vuelva a añadirlo",
       "The server fingerprint has changed (did you reinstall it?): remove it and add it again"},
      {255, "Host key verification failed.\n", true,
       "La huella del servidor ha cambiado (¿lo ha reinstalado?): quítelo y vuelva a añadirlo",
       "The server fingerprint has changed (did you reinstall it?): remove it and add it again"},
      {255, "keyuser@10.0.0.5: Permission denied (publickey,password).\n", false,
       "El servidor no acepta la clave SSH: revise el usuario y el archivo de clave",
       "The server does not accept the SSH key: check the user and the key file"},
      {255, "keyuser@10.0.0.5: Permission denied (publickey,password).\n", true,
       "El servidor no acepta el usuario o la contraseña",
       "The server does not accept the user or the password"},
      {255, "Received disconnect: Too many authentication failures\n", true,
       "El servidor no acepta el usuario o la contraseña",
       "The server does not accept the user or the password"},
      {255, "ssh: Could not resolve hostname nada.invalid: Name or service not known\n", false,
       "No se puede conectar con el servidor: Could not resolve hostname nada.invalid: Name or "
       "service not known",
       "Can't connect to the server: Could not resolve hostname nada.invalid: Name or service "
       "not known"},
      {255, "ssh: connect to host 127.0.0.1 port 9: Connection refused\n", false,
       "No se puede conectar con el servidor: connect to host 127.0.0.1 port 9: Connection refused",
       "Can't connect to the server: connect to host 127.0.0.1 port 9: Connection refused"},
      {255, "Connection closed by 10.0.0.5 port 22\r\n", false,
       "No se puede conectar con el servidor: Connection closed by 10.0.0.5 port 22",
       "Can't connect to the server: Connection closed by 10.0.0.5 port 22"},
      {255, "x: Operation TIMED OUT\n", false, "No se puede conectar con el servidor: x: Operation TIMED OUT",
       "Can't connect to the server: x: Operation TIMED OUT"},
      {1, "sudo: a password is required\n", false,
       "El usuario keyuser no puede usar PostgreSQL: entre como root o postgres, o dele sudo "
       "sin contraseña para postgres",
       "The user keyuser cannot use PostgreSQL: log in as root or postgres, or give it "
       "passwordless sudo for postgres"},
      {1, "keyuser is not in the sudoers file.\n", false,
       "El usuario keyuser no puede usar PostgreSQL: entre como root o postgres, o dele sudo "
       "sin contraseña para postgres",
       "The user keyuser cannot use PostgreSQL: log in as root or postgres, or give it "
       "passwordless sudo for postgres"},
      {127, "sh: 1: sudo: not found\n", false,
       "El usuario keyuser no puede usar PostgreSQL: entre como root o postgres, o dele sudo "
       "sin contraseña para postgres",
       "The user keyuser cannot use PostgreSQL: log in as root or postgres, or give it "
       "passwordless sudo for postgres"},
      {127, "bash: line 1: psql: command not found\n", false,
       "El servidor no tiene PostgreSQL (psql o pg_dump)",
       "The server has no PostgreSQL (psql or pg_dump)"},
      {1, "sudo: pg_dump: command not found\n", false,
       "El servidor no tiene PostgreSQL (psql o pg_dump)",
       "The server has no PostgreSQL (psql or pg_dump)"},
      {1,
       "pg_dump: error: connection to server failed: FATAL:  database \"x\" does not exist\n",
       false, "connection to server failed: FATAL:  database \"x\" does not exist",
       "connection to server failed: FATAL:  database \"x\" does not exist"},
      {2, "psql: error: psql: bad\n", false, "bad", "bad"},
      {2, "pg_dump: pg_dump: x\n", false, "pg_dump: x", "pg_dump: x"},
      {3, "first line only\n\n  \r\n\r\n", false, "first line only", "first line only"},
      {3, "one\nTwo Words  \n", false, "Two Words", "Two Words"},
      {4, long_line + "\n", false, std::string(200, 'z') + "…", std::string(200, 'z') + "…"},
      {4, std::string(200, 'y'), false, std::string(200, 'y'), std::string(200, 'y')},
      {255, "", false, "ssh terminó con el código 255", "ssh ended with code 255"},
      {7, "\r\n \n", true, "ssh terminó con el código 7", "ssh ended with code 7"},
  };
  for (const Case& c : cases) {
    rv::SshResult r;
    r.exit_code = c.code;
    r.err = c.err;
    // One run checks one language, the one spanish() reports; the other column is checked only
    // when the tests run in that language.
    EXPECT_EQ(rv::ssh_error_text(r, c.password ? pass : key), spanish() ? c.es : c.en)
        << "stderr: " << c.err;
  }
}

namespace {

// The test binary answering as askpass, exactly as ssh would start it.
std::string askpass_output(const std::string& path, int* code) {
  std::string out;
  // Set before the child starts and held until the function returns, because the child inherits
  // it. The variable makes this same binary print the password file instead of running tests; the
  // prompt passed as its argument does not change the answer.
  ScopedEnv env("QEL_VXQBK_ASKPASS", path.c_str());
  *code = run_child({rv::exe_path(), "Password for x:"}, &out);
  return out;
}

}  // namespace

TEST(Askpass, AnswersWithThePasswordFile) {
  TempDataFolder data;
  const std::string plain = data.path() + "/plain.pw";
  // A start value that is neither success nor a usual failure, so the check for 0 cannot pass on a
  // code that was not written.
  int code = -9;
  write_text(plain, "s3cret word\n");
  EXPECT_EQ(askpass_output(plain, &code), "s3cret word\n");
  EXPECT_EQ(code, 0);
  // ssh reads the answer up to a line end, so the output ends with exactly one: a missing one is
  // added here, and the one in the file above is not doubled.
  write_text(plain, "no final lf");
  EXPECT_EQ(askpass_output(plain, &code), "no final lf\n");
  // A missing file answers with an empty line and code 0, so ssh gets an empty password instead of
  // a failed askpass program.
  EXPECT_EQ(askpass_output(data.path() + "/missing.pw", &code), "\n");
  EXPECT_EQ(code, 0);

  const std::string protected_file = data.path() + "/protected.pw";
  // Written the way the program stores secrets and not as plain text. The same askpass call has to
  // read both kinds, and to return the accent and the quotes byte for byte.
  ASSERT_TRUE(rv::write_protected_file(protected_file, "päss 'x'\n"));
  EXPECT_EQ(askpass_output(protected_file, &code), "päss 'x'\n");
  EXPECT_EQ(code, 0);
}

// Every prompt gets the password: a server may ask twice in one login. The askpass side
// only reads the file, whatever its name; run_ssh removes its own when ssh has ended.
TEST(Askpass, AnswersEveryPromptAndRemovesNothing) {
  TempDataFolder data;
  int code = -9;
  // The first name has the form of run_ssh's own temporary files, the others do not. The answer
  // and the file's survival must not depend on that.
  for (const char* name : {"ssh-1766000000-3.pw", "plain.pw", "ssh-1-2.pw.bak"}) {
    SCOPED_TRACE(name);
    const std::string file = data.path() + "/" + name;
    ASSERT_TRUE(rv::write_protected_file(file, "pw 1\n"));
    for (int prompt = 0; prompt < 2; ++prompt) {
      EXPECT_EQ(askpass_output(file, &code), "pw 1\n");
      EXPECT_EQ(code, 0);
    }
    EXPECT_TRUE(rv::file_exists(file));
  }
}

// Started the way ssh starts its askpass program but without the password file's
// variable, the test binary refuses at once instead of running its tests nested, where
// a test that runs ssh would start it again. The filter keeps a nested run, should one
// start, to one short test rather than this one again.
TEST(Askpass, WithoutItsVariableRunsNoTests) {
  ScopedEnv unset(rv::env::askpass, nullptr);
  // Copied after the variable was removed, so the child lacks it too. The entries that follow
  // change only this copy and leave the test's own environment alone.
  std::vector<std::string> env = rv::platform::environment();
  rv::platform::set_env_entry(env, "SSH_ASKPASS", rv::exe_path());
  rv::platform::set_env_entry(env, "SSH_ASKPASS_REQUIRE", "force");
  rv::platform::set_env_entry(env, "DISPLAY", ":0");
  rv::platform::set_env_entry(env, "GTEST_FILTER", "Askpass.AnswersWithThePasswordFile");
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  const int code = run_child({rv::exe_path(), "user@host password: "}, &out, env);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
  // GoogleTest opens its output with this bar, so its absence shows that no run began. The next
  // check wants the message to name the variable that was missing.
  EXPECT_EQ(out.find("[=========="), std::string::npos) << out;
  EXPECT_NE(out.find(rv::env::askpass), std::string::npos) << out;
  EXPECT_LT(seconds, 10.0);
}

// What a crashed or killed run leaves (ssh-<seconds>-<number>.pw and .err) goes; the
// data folder's other files stay.
TEST(RunSsh, StaleTemporaryFilesAreRemoved) {
  TempDataFolder data;
  const std::vector<std::string> stale = {"ssh-1766000000-0.err", "ssh-1766000000-0.pw",
                                          "ssh-5-12.err"};
  // Each name breaks the pattern in one way: no seconds, no number, an ending after .pw, a letter
  // where digits belong, a letter in front, or no likeness at all. Removal has to match the whole
  // name, as known_hosts and token.key live in the same folder.
  const std::vector<std::string> others = {"known_hosts", "ssh--2.pw",      "ssh-1-.err",
                                           "ssh-1-2.pw.bak", "ssh-a-1.pw", "token.key",
                                           "xssh-1-2.pw"};
  for (const auto& name : stale) write_text(data.path() + "/" + name, "x");
  for (const auto& name : others) write_text(data.path() + "/" + name, "x");
  ASSERT_TRUE(rv::create_folders(data.path() + "/ssh-1-3.err"));  // a folder is no temp file
  EXPECT_EQ(rv::remove_stale_ssh_files(), 3);
  // The folder named like a temporary file stays as well. The list is sorted again because
  // list_folder returns its names in order.
  std::vector<std::string> left = others;
  left.push_back("ssh-1-3.err");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(sshtest::list_folder(data.path()), left);

  // Takes the place of the data folder for the rest of the test. A folder that does not exist has
  // nothing to remove, which is 0 and no error.
  ScopedEnv missing("QEL_VXQBK_CONFIG", (data.path() + "/missing").c_str());
  EXPECT_EQ(rv::remove_stale_ssh_files(), 0);
}

TEST(RunSsh, MissingProgramLeavesNoFiles) {
  TempDataFolder data;
  TempFolder empty("nopath");
  ScopedEnv path("PATH", empty.path().c_str());
  rv::Server s = key_server();
  // An empty output path asks for standard output in SshResult::out; a path, as in the second
  // call, sends it to that file.
  const rv::SshResult key = rv::run_ssh(s, "true", "");
  EXPECT_EQ(key.exit_code, -1);
  EXPECT_EQ(key.out, "");
  EXPECT_EQ(key.err, "");
  // Code -1 together with empty error text is the pair that ssh_error_text reads as "program
  // missing", so run_ssh must not put a text of its own here.
  EXPECT_EQ(rv::ssh_error_text(key, s), rv::texts().ssh_err_missing);
  s.use_password = true;
  s.password = "pw";
  const std::string out_file = data.path() + "/out.bin";
  // Password mode has a password file to make before ssh can start, so a failed start must clean
  // it up as well.
  const rv::SshResult pass = rv::run_ssh(s, "true", out_file);
  EXPECT_EQ(pass.exit_code, -1);
  EXPECT_EQ(pass.err, "");
  // Only the output file it was asked to create stays; no .err, no .pw.
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
  EXPECT_EQ(read_text(out_file), "");
}

TEST(RunSsh, UnwritableDataFolderFailsBeforeStarting) {
  TempFolder dir("blocked");
  write_text(dir.path() + "/file", "x");
  // The parent is a regular file, so the folder cannot be created even by root, whom permission
  // bits would not stop.
  const std::string folder = dir.path() + "/file/data";
  ScopedEnv config("QEL_VXQBK_CONFIG", folder.c_str());
  // Were ssh started after all, it must find no program rather than reach 10.0.0.5.
  ScopedEnv path("PATH", dir.path().c_str());
  rv::Server s = key_server();
  s.use_password = true;
  s.password = "pw";
  const rv::SshResult r = rv::run_ssh(s, "true", "");
  EXPECT_EQ(r.exit_code, -1);
  const std::string want =
      es_en("No puedo escribir en la carpeta ", "I can't write to the folder ") + folder;
  // run_ssh explains this failure itself, with code -1 and the folder's name in the error text,
  // and ssh_error_text must hand that on untouched instead of reporting a missing program.
  EXPECT_EQ(r.err, want);
  EXPECT_EQ(rv::ssh_error_text(r, s), want);
}

// What a password-mode child sees, through a stand-in ssh that reports its environment
// and asks the askpass program the way ssh does.
TEST(RunSsh, PasswordModeChildEnvironment) {
  TempDataFolder data;
  // The checks below read this output by line number, so the order of the commands matters. The
  // two bracketed tests skip stat and the askpass call when their variable is empty, which makes
  // the key login at the end print two lines fewer.
  sshtest::FakeSsh ssh("#!/bin/sh\n"
                       "echo \"askpass=$SSH_ASKPASS\"\n"
                       "echo \"require=$SSH_ASKPASS_REQUIRE display=$DISPLAY\"\n"
                       "echo \"file=$QEL_VXQBK_ASKPASS\"\n"
                       "[ -n \"$QEL_VXQBK_ASKPASS\" ] && stat -c 'mode=%a' \"$QEL_VXQBK_ASKPASS\"\n"
                       "[ -n \"$SSH_ASKPASS\" ] && \"$SSH_ASKPASS\" 'user@host password: '\n"
                       "echo \"err=$(readlink /proc/$$/fd/2)\"\n"
                       "echo \"in=$(readlink /proc/$$/fd/0)\"\n"
                       "echo oops >&2\nexit 0\n");
  ScopedEnv display("DISPLAY", ":77");
  rv::Server s = key_server();
  s.use_password = true;
  // A blank and both kinds of quote, which would be lost or split if the password went through a
  // shell on its way.
  s.password = "pa ss'\"word";
  const rv::SshResult first = rv::run_ssh(s, "x", "");
  const rv::SshResult second = rv::run_ssh(s, "x", "");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.err, "oops\n");
  const auto lines = rv::split(first.out, '\n');
  ASSERT_GE(lines.size(), 5u) << first.out;
  EXPECT_EQ(lines[0], "askpass=" + rv::exe_path());
  // "force" makes ssh use the askpass program even with a terminal at hand. A client that does not
  // know that variable asks for DISPLAY to be set instead, hence the fixed :0 in place of the
  // test's :77.
  EXPECT_EQ(lines[1], "require=force display=:0");
  EXPECT_TRUE(rv::starts_with(lines[2], "file=" + data.path() + "/ssh-")) << lines[2];
  EXPECT_TRUE(rv::ends_with(lines[2], ".pw"));
  EXPECT_EQ(lines[3], "mode=600");
  EXPECT_EQ(lines[4], "pa ss'\"word");
  // Both temporary files of one call share the stem ssh-<seconds>-<counter>; the child
  // reads from the null device.
  const std::string stem = lines[2].substr(5, lines[2].size() - 5 - 3);
  // Standard error arrives through a pipe, so its text is not kept in a file. With input from the
  // null device ssh cannot wait for, or swallow, what is typed at the program.
  EXPECT_TRUE(rv::starts_with(lines[5], "err=pipe:")) << lines[5];
  EXPECT_EQ(lines[6], "in=/dev/null");
  // Only the last part of the path is split, as the folder's own name may hold dashes. The three
  // parts are "ssh", the seconds and the counter.
  const auto stem_parts = rv::split(rv::base_name(stem), '-');
  ASSERT_EQ(stem_parts.size(), 3u) << stem;
  EXPECT_LE(std::abs(rv::to_int(stem_parts[1]) - rv::now()), 5) << stem;
  // Turning the number into text again shows that it is plain decimal, with no leading zero or
  // stray character: the form that remove_stale_ssh_files looks for after a crash.
  EXPECT_EQ(std::to_string(rv::to_int(stem_parts[1])), stem_parts[1]);
  EXPECT_EQ(std::to_string(rv::to_int(stem_parts[2])), stem_parts[2]);
  // Each call has its own password file, a later number, and none is left.
  const auto second_lines = rv::split(second.out, '\n');
  ASSERT_GE(second_lines.size(), 3u);
  EXPECT_NE(second_lines[2], lines[2]);
  const auto second_parts = rv::split(rv::base_name(second_lines[2]), '-');
  ASSERT_EQ(second_parts.size(), 3u);
  // The second name still ends in ".pw", so to_int reads the digits in front of it. A rising
  // counter keeps two calls within the same second from sharing a file.
  EXPECT_GT(rv::to_int(second_parts[2]), rv::to_int(stem_parts[2]));
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
  // The askpass variables go to the child alone. Were they set in the program itself, they would
  // show here, and calls on other threads could see each other's password file.
  EXPECT_EQ(std::getenv("QEL_VXQBK_ASKPASS"), nullptr);
  EXPECT_STREQ(std::getenv("DISPLAY"), ":77");

  // Key mode: the program's environment, unchanged.
  s.use_password = false;
  const rv::SshResult key = rv::run_ssh(s, "x", "");
  // With no askpass variables the script skips its two bracketed commands, so "err=" follows
  // "file=" directly. DISPLAY is the test's own :77 again.
  EXPECT_TRUE(rv::starts_with(key.out, "askpass=\nrequire= display=:77\nfile=\nerr=pipe:"))
      << key.out;
}

// The live test's password variable reaches no ssh (nor the askpass program ssh starts
// with its environment), in either login mode; every other variable does.
TEST(RunSsh, NoPasswordVariableReachesSsh) {
  TempDataFolder data;
  sshtest::FakeSsh ssh("#!/bin/sh\nenv\n");
  ScopedEnv pass("QEL_VXQBK_SSH_PASS", "live-secret");
  // A second variable shows that the one is taken out by name and that the child does not simply
  // start with an empty environment.
  ScopedEnv other("TIDEWELL_TEST_MARK", "kept");
  rv::Server s = key_server();
  for (bool password : {false, true}) {
    SCOPED_TRACE(password ? "password" : "key");
    s.use_password = password;
    s.password = "pw";
    const rv::SshResult r = rv::run_ssh(s, "x", "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find("QEL_VXQBK_SSH_PASS"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("live-secret"), std::string::npos);
    // The line feeds on both sides pin the whole line, so a longer variable name or value cannot
    // pass for it.
    EXPECT_NE(r.out.find("\nTIDEWELL_TEST_MARK=kept\n"), std::string::npos) << r.out;
  }
  EXPECT_STREQ(std::getenv("QEL_VXQBK_SSH_PASS"), "live-secret");
}

// Each prompt of the run gets the password, however many there are; the file is gone
// once ssh has ended.
TEST(RunSsh, PasswordFileAnswersEveryPromptUntilSshEnds) {
  TempDataFolder data;
  // The shell's $(...) drops the line end of each answer, leaving one answer per line. The file's
  // path is written beside the script, not printed, because the output is compared as a whole.
  sshtest::FakeSsh ssh("#!/bin/sh\n"
                       "echo \"first=$(\"$SSH_ASKPASS\" 'user@host password: ')\"\n"
                       "echo \"second=$(\"$SSH_ASKPASS\" '(user@host) Password: ')\"\n"
                       "echo \"$QEL_VXQBK_ASKPASS\" > \"$(dirname \"$0\")/file\"\n");
  rv::Server s = key_server();
  s.use_password = true;
  s.password = "secret";
  const rv::SshResult r = rv::run_ssh(s, "x", "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "first=secret\nsecond=secret\n");
  const std::string file = rv::trim(read_text(ssh.folder() + "/file"));
  EXPECT_TRUE(rv::starts_with(file, data.path() + "/ssh-")) << file;
  // run_ssh has returned by now, so the file both prompts were answered from must be gone.
  EXPECT_FALSE(rv::file_exists(file));
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
}

// The output file is the program's own: mode 0600 whatever the umask, and a link planted
// at its name is replaced, never followed. A file that cannot be made starts nothing.
TEST(RunSsh, OutputFileIsOwnerOnlyAndNeverFollowsALink) {
  TempDataFolder data;
  TempFolder elsewhere("victim");
  sshtest::FakeSsh ssh("#!/bin/sh\nprintf dump\n");
  const std::string victim = elsewhere.path() + "/victim";
  write_text(victim, "keep me", 0644);
  const std::string out = data.path() + "/tienda.dump.part";
  // The link stands where the output is to go. Opening it in the usual way would empty the file it
  // points to and write the dump there.
  ASSERT_EQ(::symlink(victim.c_str(), out.c_str()), 0);

  // Under this mask a file made with the default mode would be 0644, so 0600 below can only come
  // from a mode asked for. The mask belongs to the whole process and is put back right after the
  // call.
  const mode_t saved = ::umask(022);
  const rv::SshResult r = rv::run_ssh(key_server(), "x", out);
  ::umask(saved);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_text(victim), "keep me");
  EXPECT_EQ(sshtest::mode_of(victim), 0644);
  EXPECT_FALSE(sshtest::is_link(out));
  EXPECT_EQ(read_text(out), "dump");
  EXPECT_EQ(sshtest::mode_of(out), 0600);
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});

  // The folder of the output file is missing, not the data folder, and the message has to name the
  // one that could not be written.
  const std::string nowhere = data.path() + "/no folder/x.part";
  const rv::SshResult refused = rv::run_ssh(key_server(), "x", nowhere);
  EXPECT_EQ(refused.exit_code, -1);
  EXPECT_EQ(refused.err, es_en("No puedo escribir en la carpeta ", "I can't write to the folder ") +
                             data.path() + "/no folder");
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
}

// Standard output comes back whole; standard error only up to its first 65536 bytes; the
// exit code is ssh's own.
TEST(RunSsh, OutputWholeErrorCappedExitCodeKept) {
  TempDataFolder data;
  // Both streams are larger than a pipe usually holds, so run_ssh has to read them while the child
  // runs or the child would block. The 70000 error bytes pass the 65536 kept by 4464, yet the exit
  // code stays 3: a little excess is dropped without ending ssh.
  sshtest::FakeSsh ssh("#!/bin/sh\n"
                       "head -c 300000 /dev/zero | tr '\\0' o\n"
                       "head -c 70000 /dev/zero | tr '\\0' e >&2\n"
                       "exit 3\n");
  const rv::SshResult r = rv::run_ssh(key_server(), "x", "");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, std::string(300000, 'o'));
  EXPECT_EQ(r.err, std::string(65536, 'e'));

  const std::string file = data.path() + "/out.bin";
  // Longer than the new output, so a file that was only written over would keep 100000 old bytes
  // at its end.
  write_text(file, std::string(400000, 'x'));
  const rv::SshResult to_file = rv::run_ssh(key_server(), "x", file);
  EXPECT_EQ(to_file.exit_code, 3);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(read_text(file), std::string(300000, 'o'));  // emptied first
  EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
}

// A server that prints without end ends ssh instead of filling the memory or the disk:
// standard error past its limit, in either output mode (only its head is kept, and no
// file holds it), and a collected standard output past its own. Each stand-in prints a
// bounded stream beyond the limit and then a line that shows whether it ran on.
TEST(RunSsh, EndlessOutputEndsSsh) {
  TempDataFolder data;
  sshtest::FakeSsh ssh("#!/bin/sh\n"
                       "if [ -n \"$FLOOD_ERR\" ]; then yes e | head -c 4000000 >&2; fi\n"
                       "if [ -n \"$FLOOD_OUT\" ]; then yes 'flood|1' | head -c 70000000; fi\n"
                       "echo ran-on\n");
  const std::string file = data.path() + "/out.bin";
  {
    ScopedEnv flood("FLOOD_ERR", "1");
    for (const std::string& output : {std::string(), file}) {
      SCOPED_TRACE(output);
      const rv::SshResult r = rv::run_ssh(key_server(), "x", output);
      // 128 + 9 is how a shell reports a process ended by SIGKILL, so ssh was stopped and did not
      // finish by itself. out_over_limit stays false because it speaks of standard output only.
      EXPECT_EQ(r.exit_code, 128 + 9);
      EXPECT_FALSE(r.out_over_limit);
      EXPECT_EQ(r.err.size(), rv::kSshErrorKept);
      EXPECT_EQ(r.err.substr(0, 4), "e\ne\n");
      EXPECT_EQ(r.out, "");
      // An empty file also proves that "ran-on" was not reached; for the run without a file, r.out
      // has just shown the same.
      if (!output.empty()) {
        EXPECT_EQ(read_text(output), "");
      }
      EXPECT_EQ(sshtest::ssh_temp_files(data.path()), std::vector<std::string>{});
    }
  }
  ScopedEnv flood("FLOOD_OUT", "1");
  const rv::SshResult r = rv::run_ssh(key_server(), "x", "");
  EXPECT_TRUE(r.out_over_limit);
  // The text is cut at exactly the limit, not at the end of a line, so its last line may be half a
  // name or size.
  EXPECT_EQ(r.out.size(), rv::kSshOutputLimit);
  EXPECT_EQ(r.out.find("ran-on"), std::string::npos);
  rv::Server s = key_server();
  const rv::Ev ev = rv::list_databases(s, rv::listing);
  EXPECT_EQ(ev.text, "tienda: " + es_en("El servidor envió una lista de bases de datos demasiado "
                                        "grande (más de 64 MiB)",
                                        "The server sent a database list that is too large "
                                        "(more than 64 MiB)"));
  EXPECT_TRUE(ev.rows.empty());
  // Into a file, the same output is the dump's own: no limit.
  const rv::SshResult dumped = rv::run_ssh(s, "x", file);
  EXPECT_EQ(dumped.exit_code, 0);
  EXPECT_FALSE(dumped.out_over_limit);
  // The 70000000 bytes of the flood and the 7 of "ran-on" with its line feed: the script ran to
  // its end, past the 67108864 bytes that 64 MiB make.
  EXPECT_EQ(rv::file_size(file), 70000000 + 7);
}
