// A byte count in the memory style of the platform: base 1024, the unit chosen to fit, whole bytes and
// kilobytes, one fraction digit for megabytes and two from gigabytes up, without trailing zeros.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <cstdint>

namespace orvella {

// "Zero KB", "1 byte", "512 bytes", "1 KB", "1.5 MB", "8 GB", "1.25 TB". Counts above the signed 64-bit
// range are counted as its largest value. A value that rounds up to 1024 of its unit moves to the next
// unit ("1 MB" rather than "1,024 KB"). Halves round away from zero.
QString memoryByteCount(std::uint64_t bytes, const QLocale& locale = QLocale());

} // namespace orvella
