// The installed ASIO drivers: the registry's list under
// HKEY_LOCAL_MACHINE "software\asio", and the one driver object loaded at a
// time.  Host threads only.
#pragma once

#include <windows.h>

#include <vector>

#include "Rts/Asio/ZR_asio_rules.h"
#include "iasiothiscallresolver/iasiothiscallresolver.h"

class ZR_AsioDrivers {
 public:
  struct Entry {
    int index;
    CLSID clsid;
    char name[ZR_ASIO_NAME_SIZE];  // as handed out: cut to 31 characters
  };

  // Reads the list: every subkey whose "clsid" names a registered class
  // with an in-process server file that exists; its name is the value
  // "description", or the subkey's name.
  ZR_AsioDrivers();

  int count() const { return static_cast<int>(entries_.size()); }
  const Entry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }

  // Loads entry `i`'s driver object, after releasing the loaded one; null
  // (and nothing loaded) when it cannot be created.
  IASIO* load(int i);
  // Releases the loaded driver, if any.
  void unload();
  int loadedIndex() const { return loaded_ ? loadedIndex_ : -1; }
  IASIO* loaded() const { return loaded_; }

 private:
  std::vector<Entry> entries_;
  IASIO* loaded_ = nullptr;
  int loadedIndex_ = -1;
};
