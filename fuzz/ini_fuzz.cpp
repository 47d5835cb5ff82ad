// Settings files: sections, keys and values of any file, and one key written into it.
#include "FuzzSupport.h"
#include "f_SysUnit.h"

// The reads come before the write, so they meet the input's bytes exactly as given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString file = wexofuzz::writeInput(QStringLiteral("fuzz.ini"), data, size);
    QStringList sections;
    ReadIniSections(file, sections);
    int n = 0;
    for (const QString& section : sections) {
        // At most 8 sections with 8 lines each are read, so one input costs no more than 64 key
        // look-ups.
        if (++n > 8) break;
        QStringList lines;
        ReadIniSectionValue(file, section, lines);
        for (const QString& line : lines.mid(0, 8)) {
            QString value;
            // The key is the text before the first equals sign: "a=b=c" asks for "a", and a line
            // without one is used whole.
            ReadIniValueStr(file, section, line.section(QLatin1Char('='), 0, 0), QString(), value);
        }
        int i = 0;
        ReadIniValueInt(file, section, QStringLiteral("Port"), 0, i);
        TDateTime t = 0;
        ReadIniValueDateTime(file, section, QStringLiteral("Time"), 0, t);
    }
    WriteIniValueString(file, sections.value(0, QStringLiteral("SysConfig")), QStringLiteral("FuzzKey"),
                        QStringLiteral("值"));
    QString back;
    ReadIniValueStr(file, sections.value(0, QStringLiteral("SysConfig")), QStringLiteral("FuzzKey"), QString(), back);
    return 0;
}
