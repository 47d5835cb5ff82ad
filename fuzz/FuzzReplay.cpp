// The ordinary build's driver of a harness: runs it once over every seed of its corpus folder, so
// that the harness is compiled with the code it calls and its seeds stay a test of every run.
// (The fuzzing build links libFuzzer's own driver instead.)
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    int seeds = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo given(QString::fromLocal8Bit(argv[i]));
        QFileInfoList files;
        if (given.isDir())
            files = QDir(given.filePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
        else
            files << given;
        for (const QFileInfo& f : files) {
            QFile in(f.filePath());
            if (!in.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.filePath()));
                return 2;
            }
            const QByteArray bytes = in.readAll();
            std::fprintf(stderr, "seed %s (%lld bytes)\n", qPrintable(f.fileName()), static_cast<long long>(bytes.size()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++seeds;
        }
    }
    if (seeds == 0) {
        std::fprintf(stderr, "no seed found\n");
        return 2;
    }
    std::fprintf(stderr, "%d seeds ran\n", seeds);
    return 0;
}
