#include "platform/secret_protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/posix_io.h"

namespace rv::platform {
namespace {

// Never the start of a text someone types into a secret file by hand.
const std::string mark("\x7fTWP1", 5);
const char* const key_name = ".protect-key";

// Serialises key creation within the process, so that two threads never put different
// keys in place one after the other.
std::mutex key_mutex;

std::string key_path(const std::string& folder) {
  return folder.empty() ? key_name : posix_io::join_path(folder, key_name);
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

enum class KeyFile { key, missing, no_key, unreadable };

// Reads the key file: `key` with the 32 bytes it holds; `no_key` when it was read to
// its end and holds anything else (left empty or short by a crash); `unreadable` when
// it could not be opened or read, which says nothing about its content.
KeyFile read_key(const std::string& path, std::string& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? KeyFile::missing : KeyFile::unreadable;
  char buffer[crypto_secretbox_KEYBYTES + 1];
  const ssize_t got = posix_io::read_full(fd, buffer, sizeof buffer);
  ::close(fd);
  KeyFile found = KeyFile::no_key;
  if (got < 0)
    found = KeyFile::unreadable;
  else if (static_cast<size_t>(got) == crypto_secretbox_KEYBYTES)
    found = KeyFile::key;
  if (found == KeyFile::key) key.assign(buffer, static_cast<size_t>(got));
  sodium_memzero(buffer, sizeof buffer);
  return found;
}

// Writes a fresh key to a temporary file beside `path` and only then puts it in place,
// so that a key file is never seen half-written: over the file that is there when
// `replace`, else only where none exists (another process may have won the race; its
// key is then the one on disk).
void install_key(const std::string& path, bool replace) {
  unsigned char key[crypto_secretbox_KEYBYTES];
  crypto_secretbox_keygen(key);
  posix_io::put_file(path, reinterpret_cast<const char*>(key), sizeof key, 0600,
                     replace ? posix_io::Put::replace : posix_io::Put::only_if_absent);
  sodium_memzero(key, sizeof key);
}

// The folder's key, read from disk at every use: a key file replaced behind the
// program's back (a restored data folder) is honoured at once. With `create`, a missing
// key file is made, and one that holds no key (left empty or short by a crash, so that
// nothing sealed under it can be opened) is replaced.
bool folder_key(const std::string& folder, bool create, std::string& key) {
  if (!sodium_ready()) return false;
  const std::string path = key_path(folder);
  std::lock_guard<std::mutex> lock(key_mutex);
  const KeyFile found = read_key(path, key);
  if (found == KeyFile::key) return true;
  if (!create || found == KeyFile::unreadable) return false;
  struct stat st;
  if (found == KeyFile::no_key && !(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
    return false;
  install_key(path, found == KeyFile::no_key);
  return read_key(path, key) == KeyFile::key;
}

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

bool protect(const std::string& key_folder, const std::string& plain, std::string& out) {
  std::string key;
  if (!folder_key(key_folder, true, key)) return false;
  std::string sealed =
      mark + std::string(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  unsigned char* nonce = reinterpret_cast<unsigned char*>(&sealed[mark.size()]);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  const int rc = crypto_secretbox_easy(box, bytes(plain), plain.size(), nonce, bytes(key));
  sodium_memzero(&key[0], key.size());
  if (rc != 0) return false;
  out.swap(sealed);
  return true;
}

bool unprotect(const std::string& key_folder, const std::string& data, std::string& out,
               bool& was_protected) {
  out.clear();
  was_protected = data.compare(0, mark.size(), mark) == 0;
  if (!was_protected) {
    out = data;
    return true;
  }
  const size_t head = mark.size() + crypto_secretbox_NONCEBYTES;
  if (data.size() < head + crypto_secretbox_MACBYTES) return false;
  std::string key;
  if (!folder_key(key_folder, false, key)) return false;
  const unsigned char* nonce = bytes(data) + mark.size();
  std::string plain(data.size() - head - crypto_secretbox_MACBYTES, '\0');
  const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(&plain[0]),
                                            bytes(data) + head, data.size() - head, nonce,
                                            bytes(key));
  sodium_memzero(&key[0], key.size());
  if (rc != 0) return false;
  out.swap(plain);
  return true;
}

}  // namespace rv::platform
