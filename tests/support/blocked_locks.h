// Whether a byte-lock request on a file is blocked in the system right now,
// as /proc/locks shows it (a line "N: -> ..." naming the file's inode): how
// a test observes a waiter that waits in the system instead of sleeping for
// a guessed time.
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "rtl/text/code_page.h"

inline bool SomeoneWaitsOn(const std::u16string& fileName) {
  struct stat st {};
  if (stat(rtl::WideToUtf8(fileName).c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}
