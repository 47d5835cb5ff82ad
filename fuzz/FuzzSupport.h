#pragma once
// What the harnesses share: a scratch folder of the process for parsers that read files, and a
// check that aborts (so that libFuzzer keeps the input) when a promise of the code is broken.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace wexofuzz {

// A private folder of this process (on /dev/shm when there is one); ends with '/'. It goes
// away when the process ends normally.
QString scratchDir();
// Writes the input to a file of the scratch folder and gives its full path.
QString writeInput(const QString& name, const uint8_t* data, size_t size);
// Empties the scratch folder (files and sub-folders) between inputs.
void clearScratch();
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
[[noreturn]] void fail(const char* what, const char* file, int line);

}  // namespace wexofuzz

#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) wexofuzz::fail(#cond, __FILE__, __LINE__); \
    } while (0)
