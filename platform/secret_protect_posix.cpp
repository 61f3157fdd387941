#include "platform/secret_protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace rv::platform {
namespace {

// Never the start of a text someone types into a secret file by hand.
const std::string mark("\x7fTWP1", 5);
const char* const key_name = ".protect-key";

struct CachedKey {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string key;
};

std::mutex key_mutex;
std::map<std::string, CachedKey> key_cache;  // by key file path

std::string key_path(const std::string& folder) {
  if (folder.empty()) return key_name;
  const char last = folder.back();
  return last == '/' ? folder + key_name : folder + "/" + key_name;
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Reads the key file; true with the 32 bytes when it holds exactly a key.
bool read_key(const std::string& path, CachedKey& found) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  char buffer[crypto_secretbox_KEYBYTES + 1];
  size_t got = 0;
  bool ok = ::fstat(fd, &st) == 0;
  while (ok && got < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok || got != crypto_secretbox_KEYBYTES) return false;
  found.dev = st.st_dev;
  found.ino = st.st_ino;
  found.key.assign(buffer, got);
  return true;
}

// Creates the key file exclusively; false when it exists already or cannot be made.
bool create_key(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  unsigned char key[crypto_secretbox_KEYBYTES];
  crypto_secretbox_keygen(key);
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < sizeof key) {
    const ssize_t n = ::write(fd, key + done, sizeof key - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  sodium_memzero(key, sizeof key);
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// The folder's key. The cache is checked against the file's identity, so a key file
// that was replaced or removed is not trusted from memory.
bool folder_key(const std::string& folder, bool create, std::string& key) {
  if (!sodium_ready()) return false;
  const std::string path = key_path(folder);
  std::lock_guard<std::mutex> lock(key_mutex);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    const auto hit = key_cache.find(path);
    if (hit != key_cache.end() && hit->second.dev == st.st_dev && hit->second.ino == st.st_ino) {
      key = hit->second.key;
      return true;
    }
  } else if (create) {
    create_key(path);  // another process may win the race; its key is read below
  }
  CachedKey found;
  // A key file another process is still writing is short for a moment.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (read_key(path, found)) {
      key_cache[path] = found;
      key = found.key;
      return true;
    }
    if (::stat(path.c_str(), &st) != 0 || st.st_size >= static_cast<off_t>(crypto_secretbox_KEYBYTES)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  key_cache.erase(path);
  return false;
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
