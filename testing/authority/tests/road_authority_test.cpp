// The script of the simulated authority program: what it takes and what it refuses.
#include "RoadAuthority.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace wexoauth;

// Loads one good script, then tries bad ones on top of it; the count of pending answers shows
// whether a refused script left anything behind.
TEST(RoadAuthority, ScriptLinesAreReadWholeOrNotAtAll)
{
    AuthorityServer server;
    RoadAuthority road(server);
    QString error;
    ASSERT_TRUE(road.addScript("# the later turns\n\n6022 deduction\n6022 void 1   # the correction\n6022 noresult\n"
                               "6022 penalty 300\n6025 decision 200.50\n6027 refused 缴款账户余额不足\n6028 refused\n",
        error))
        << error.toStdString();
    // Nine lines, of which the comment and the blank one give no answer; the remark after "void 1"
    // is not counted as a further word.
    EXPECT_EQ(road.pending(), 7);
    struct Case {
        const char* line;
        const char* says;
    };
    // The first case checks the full message with its line number, which is 2 because a good line
    // is put in front of each bad one. The others check only the reason.
    const Case cases[] = {
        { "6022 anything", "line 2 (6022 anything): not an answer this server can script" },
        { "6099 void", "not an answer" },
        { "void", "not an answer" },
        { "6025 decision", "the fine must be an amount" },
        { "6025 decision -5", "the fine must be an amount" },
        { "6022 void 7", "0, 1 or 2" },
        { "6022 deduction maybe", "deducted, failed or pending" },
        { "6022 declaration now", "too many words" },
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(road.addScript(QStringLiteral("6022 declaration\n") + QString::fromUtf8(c.line), error)) << c.line;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.line << ": " << error.toStdString();
        // The good first line would make this 8 if lines were added while reading; 7 shows that
        // the script is checked to its end before any of it is kept.
        EXPECT_EQ(road.pending(), 7) << c.line;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("script.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("6022 failed 数据有误\n");
    f.close();
    ASSERT_TRUE(road.loadScript(path, error)) << error.toStdString();
    // The file's one line is added to the seven already waiting and does not replace them.
    EXPECT_EQ(road.pending(), 8);
    EXPECT_FALSE(road.loadScript(dir.filePath("none.txt"), error));
    // The message must name the file that could not be opened.
    EXPECT_TRUE(error.contains("none.txt"));
}
