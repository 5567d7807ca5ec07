/*
 * Provides the denoiser's file-system helpers: comparing two paths for identity, checking before
 * any work that an output can be created, reading a small file whole up to a limit, and
 * PendingFile. PendingFile writes to a fresh ".part" name beside its target and renames it over
 * the target only on commit. Its calls go create (or write, which calls create) and then commit;
 * destruction without a commit removes the temporary file. Every failure throws std::runtime_error
 * with a message naming the file.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// For example, "a/b.wav" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The absolute, link-free form of a path whose folder exists; the path as
// given otherwise.
std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  // Only the folder is resolved, because the file itself may not exist yet; the name is then
  // appended unchanged.
  if (!realpath(folderOf(path).c_str(), buffer)) return path;
  return std::string(buffer) + "/" + nameOf(path);
}

}  // namespace

// stat follows links, so two existing names are the same place when device and inode match. If
// only one exists, they differ. If neither exists, the text is compared as given and then in
// resolved form.
bool samePlace(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  bool hasA = stat(a.c_str(), &sa) == 0, hasB = stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA || hasB) return false;
  return a == b || resolved(a) == resolved(b);
}

void checkCanCreate(const std::string& path) {
  const std::string cannot = "cannot write '" + path + "': ";
  // An empty name or one ending in '/' can only name a folder.
  if (path.empty() || path.back() == '/') fail(cannot + "the name is a folder, not a file");
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fail(cannot + "it is a folder");
    if (!S_ISREG(st.st_mode)) fail(cannot + "it is not a regular file");
  }
  const std::string folder = folderOf(path);
  if (stat(folder.c_str(), &st) != 0) {
    // errno still holds the failure of the stat call on the folder.
    if (errno == ENOENT) fail(cannot + "the folder '" + folder + "' does not exist");
    fail(cannot + "the folder '" + folder + "': " + std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) fail(cannot + "'" + folder + "' is not a folder");
  // Creating an entry in a folder needs both write and search permission on it.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    fail(cannot + "the folder '" + folder + "' cannot be written to (" + std::strerror(errno) + ")");
}

std::vector<uint8_t> readSmallFile(const std::string& path, size_t limit) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fail("cannot read '" + path + "': it is a folder");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot read '" + path + "': " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    // The limit is checked after each 64 KiB chunk, so up to one chunk past the limit may be read
    // before failing; a file of exactly limit bytes is accepted.
    if (bytes.size() > limit) {
      std::fclose(f);
      fail("'" + path + "' is too large (" + std::to_string(limit) + " bytes at most)");
    }
  }
  const bool bad = std::ferror(f);
  // errno is saved before fclose, which may change it.
  const int error = errno;
  std::fclose(f);
  if (bad) fail("cannot read '" + path + "': " + std::strerror(error));
  return bytes;
}

PendingFile::~PendingFile() {
  if (!temp_.empty() && !committed_) std::remove(temp_.c_str());
}

int PendingFile::create() {
  // O_EXCL never opens an existing file. The names tried are "T.part", then "T.part1" up to
  // "T.part99"; any error other than an existing name stops at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target_ + ".part" + (attempt ? std::to_string(attempt) : "");
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      temp_ = name;
      return fd;
    }
    if (errno != EEXIST) fail("cannot write '" + target_ + "': " + std::strerror(errno));
  }
  fail("cannot write '" + target_ + "': too many files named '" + target_ + ".part...' in the way");
}

void PendingFile::write(const std::vector<uint8_t>& bytes) {
  const int fd = create();
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    fail("cannot write '" + target_ + "': " + std::strerror(errno));
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int error = errno;
  // A flush failure on close is reported only when the write itself succeeded, so the first error
  // is the one kept.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) fail("cannot write '" + target_ + "': " + std::strerror(error));
}

// committed_ is set only after the rename succeeds, so on a failed rename the destructor still
// removes the temporary file.
void PendingFile::commit() {
  if (std::rename(temp_.c_str(), target_.c_str()) != 0)
    fail("cannot write '" + target_ + "': " + std::strerror(errno));
  committed_ = true;
}
