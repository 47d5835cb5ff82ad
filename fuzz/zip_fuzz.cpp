// Unpacking any archive into a fresh folder: nothing may land outside it.
#include "FuzzSupport.h"
#include "Pundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    wexofuzz::clearScratch();
    const QString zip = wexofuzz::writeInput(QStringLiteral("in.zip"), data, size);
    const QString folder = wexofuzz::scratchDir() + QStringLiteral("out/");
    QStringList extracted;
    if (UnZipFileList(zip, folder, extracted)) {
        const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
        for (const QString& f : extracted) {
            const QFileInfo fi(f);
            FUZZ_CHECK(fi.exists());
            FUZZ_CHECK(fi.canonicalFilePath().startsWith(root));
        }
    }
    // whatever happened, the scratch folder holds only the archive and the target folder
    const QStringList top = QDir(wexofuzz::scratchDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top) FUZZ_CHECK(name == QLatin1String("in.zip") || name == QLatin1String("out"));
    wexofuzz::clearScratch();
    return 0;
}
