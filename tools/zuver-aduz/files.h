// The denoiser's dealings with the file system.  Everything it will write is
// checked before the work starts, so a run fails early, and written through
// a temporary file renamed at the end, so a failure never leaves a partial
// file or a damaged earlier one.  Failures throw std::runtime_error with a
// message that names the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether the two names lead to the same file: by identity when both exist
// (other paths, links), else by their resolved folders and names.
bool samePlace(const std::string& a, const std::string& b);

// Throws unless a file can be created at `path`: its folder exists and may
// be written, and `path` is not a folder or a device.
void checkCanCreate(const std::string& path);

// The whole of a file expected to be small; throws beyond `limit` bytes.
std::vector<uint8_t> readSmallFile(const std::string& path, size_t limit);

// A file written under a temporary name beside its target, one that no
// file has yet (so no file of the user's is ever written over before the
// end): `commit` puts it in place; without it, the temporary file is removed.
class PendingFile {
 public:
  explicit PendingFile(std::string target) : target_(std::move(target)) {}
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates the temporary file and returns its descriptor, for the caller
  // to write and close.
  int create();
  void write(const std::vector<uint8_t>& bytes);
  void commit();

 private:
  std::string target_, temp_;
  bool committed_ = false;
};
