#include "platform/secret_protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/keyring.h"

#include "platform/posix_io.h"

namespace rv::platform {
namespace {

// Never the start of a text someone types into a secret file by hand.
const std::string mark("\x7fTWP1", 5);
const char* const key_name = ".protect-key";

// Serialises key creation within the process, so that two threads never put different
// keys in place one after the other.
std::mutex key_mutex;

}  // namespace

const char* protect_key_name() { return key_name; }

namespace {

std::string key_path(const std::string& folder) {
  return folder.empty() ? key_name : posix_io::join_path(folder, key_name);
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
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

// The folder's key in the key file, read from disk at every use: a key file replaced
// behind the program's back (a restored data folder) is honoured at once. With
// `create`, a missing key file is made, and one that holds no key (left empty or short
// by a crash, so that nothing sealed under it can be opened) is replaced.
bool file_key(const std::string& path, KeyFile found, bool create, std::string& key) {
  if (found == KeyFile::key) return true;
  if (!create || found == KeyFile::unreadable) return false;
  struct stat st;
  if (found == KeyFile::no_key && !(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
    return false;
  install_key(path, found == KeyFile::no_key);
  return read_key(path, key) == KeyFile::key;
}

// The keyring holds the key as hex text; anything else there is not a key of ours.
bool keyring_key(const std::string& folder, KeyringAnswer& answer, std::string& key) {
  std::string hex;
  answer = keyring_lookup(folder, hex);
  if (answer != KeyringAnswer::found) return false;
  unsigned char raw[crypto_secretbox_KEYBYTES];
  size_t length = 0;
  const bool ok = hex.size() == 2 * sizeof raw &&
                  sodium_hex2bin(raw, sizeof raw, hex.data(), hex.size(), nullptr, &length,
                                 nullptr) == 0 &&
                  length == sizeof raw;
  if (ok) key.assign(reinterpret_cast<char*>(raw), sizeof raw);
  sodium_memzero(raw, sizeof raw);
  sodium_memzero(&hex[0], hex.size());
  if (!ok) answer = KeyringAnswer::unavailable;
  return ok;
}

// Puts the key into the keyring and true only once it reads back from there.
bool move_to_keyring(const std::string& folder, const std::string& key) {
  std::string hex(2 * key.size() + 1, '\0');
  sodium_bin2hex(&hex[0], hex.size(), bytes(key), key.size());
  hex.pop_back();
  const bool stored = keyring_store(folder, hex);
  sodium_memzero(&hex[0], hex.size());
  KeyringAnswer answer;
  std::string back;
  const bool same = stored && keyring_key(folder, answer, back) && back == key;
  if (!back.empty()) sodium_memzero(&back[0], back.size());
  return same;
}

// The keys that may open the folder's secrets, the one to seal new ones with first.
// Outside the sandboxed mode the key lives in the desktop's keyring when one answers:
// an existing key file is moved there once, and removed only after the key reads back.
// While the keyring is locked or gone the key file serves (made when needed), and a
// key file that differs from the keyring's is kept and tried as well, so that what was
// sealed meanwhile stays readable.
bool folder_keys(const std::string& folder, bool create, std::vector<std::string>& keys) {
  if (!sodium_ready()) return false;
  const std::string path = key_path(folder);
  std::lock_guard<std::mutex> lock(key_mutex);
  std::string on_disk;
  const KeyFile found = read_key(path, on_disk);
  // The sandboxed mode (QEL_VXQBK_CONFIG: a data folder of its own) keeps the file.
  if (!std::getenv("QEL_VXQBK_CONFIG")) {
    KeyringAnswer answer;
    std::string kept;
    if (keyring_key(folder, answer, kept)) {
      keys.push_back(kept);
      if (found == KeyFile::key && on_disk == kept)
        ::unlink(path.c_str());  // a move cut short before the file went
      else if (found == KeyFile::key)
        keys.push_back(on_disk);
      return true;
    }
    if (answer == KeyringAnswer::absent && (found == KeyFile::key || create)) {
      std::string moving = on_disk;
      if (found != KeyFile::key) {
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(fresh);
        moving.assign(reinterpret_cast<char*>(fresh), sizeof fresh);
        sodium_memzero(fresh, sizeof fresh);
      }
      if (move_to_keyring(folder, moving)) {
        if (found == KeyFile::key) ::unlink(path.c_str());
        keys.push_back(moving);
        return true;
      }
    }
  }
  if (!file_key(path, found, create, on_disk)) return false;
  keys.push_back(on_disk);
  return true;
}

void forget(std::vector<std::string>& keys) {
  for (std::string& k : keys)
    if (!k.empty()) sodium_memzero(&k[0], k.size());
}

}  // namespace

bool protect(const std::string& key_folder, const std::string& plain, std::string& out) {
  std::vector<std::string> keys;
  if (!folder_keys(key_folder, true, keys)) return false;
  const std::string& key = keys.front();
  std::string sealed =
      mark + std::string(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  unsigned char* nonce = reinterpret_cast<unsigned char*>(&sealed[mark.size()]);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  unsigned char* box = nonce + crypto_secretbox_NONCEBYTES;
  const int rc = crypto_secretbox_easy(box, bytes(plain), plain.size(), nonce, bytes(key));
  forget(keys);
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
  std::vector<std::string> keys;
  if (!folder_keys(key_folder, false, keys)) return false;
  const unsigned char* nonce = bytes(data) + mark.size();
  std::string plain(data.size() - head - crypto_secretbox_MACBYTES, '\0');
  bool opened = false;
  for (const std::string& key : keys) {
    opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(&plain[0]),
                                        bytes(data) + head, data.size() - head, nonce,
                                        bytes(key)) == 0;
    if (opened) break;
  }
  forget(keys);
  if (!opened) return false;
  out.swap(plain);
  return true;
}

}  // namespace rv::platform
