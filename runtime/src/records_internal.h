// Shared inside the record services: the lock layout and the memo helpers.
#pragma once
#include <cstdint>

#include "datafile/datafile.h"

namespace zano {

// The lock space lies far beyond any data (records end below 2^48 bytes).
inline constexpr int64_t kLockBase = int64_t(1) << 62;
inline constexpr int64_t kLockPresence = kLockBase;      // shared: open; exclusive: rebuild, create
inline constexpr int64_t kLockUpdate = kLockBase + 1;    // exclusive: add/put/delete; shared: a read
inline constexpr int64_t kLockHoldBase = kLockBase + 64; // + record number: that record's hold

// Reserved word of a key file header while an update changes the file.
inline constexpr uint32_t kKeyUpdateMarker = 1;

// One byte at `offset` with an open-file-description lock (F_RDLCK,
// F_WRLCK or F_UNLCK); 0 or the errno value.
int ofd_lock(int fd, int64_t offset, int type, bool wait);

// Reads the 6-byte memo header into ctl.memo_header; 0, or -1 when it cannot
// be read or its signature is wrong.
int memo_header_read(DataFileControl& ctl);

}  // namespace zano
