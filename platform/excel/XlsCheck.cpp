// Checks of an .xls file's structure, so that FreeXL only ever reads a file whose every length
// and chain stays within the file.
#include "XlsCheck.h"

#include <QSet>
#include <vector>

namespace {

constexpr quint32 kFreeSect = 0xFFFFFFFF;
// kEndOfChain, kFreeSect and the other markers lie above the largest count of sectors that check()
// accepts, so the range test in claim() turns away a marker used as a sector number without a test
// of its own.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
// Both limits count the data alone; the four bytes of type and length before it are added
// separately.
constexpr int kMaxRecordData = 8224;       // record data of BIFF8
constexpr int kMaxBiff5RecordData = 2080;  // and of BIFF5

// Thrown by fail() in both classes and caught in CheckXlsStructure, which hands the reason to the
// caller.
struct Bad {
    QString reason;
};

// Little-endian, so the bytes 34 12 give 0x1234. The cast to quint8 comes first because char may
// be signed: a low byte of 0x80 or more would otherwise be sign-extended and overwrite the high
// byte.
quint16 u16(const char* p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
quint32 u32(const char* p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; }

// check() has to succeed before stream() is called: it fills the entries and the checked chains
// that stream() copies from. The sectors are reached through the file's own bytes, so the
// QByteArray must outlive this object and stay unchanged.
class Compound {
public:
    explicit Compound(const QByteArray& file) : f_(file) {}

    // Throws Bad when the compound document is unsound.
    void check()
    {
        // The size is tested first because the header is read at fixed places up to byte 512,
        // where the list of 109 FAT sectors ends (0x4C + 109 * 4).
        if (f_.size() < 512 || !f_.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            fail(QStringLiteral("文件头不正确"));
        const char* h = f_.constData();
        const quint16 major = u16(h + 0x1A);
        const quint16 shift = u16(h + 0x1E);
        // Version 3 goes with a shift of 9 (512-byte sectors), version 4 with 12 (4096 bytes). The
        // mini sector shift of 6 and the limit of 4096 are required here because checkEntries()
        // and read() use 64 and 4096 as fixed numbers.
        if (u16(h + 0x1C) != 0xFFFE || (major != 3 && major != 4) || shift != (major == 3 ? 9 : 12) ||
            u16(h + 0x20) != 6 || u32(h + 0x38) != 4096)
            fail(QStringLiteral("文件头的扇区设置不正确"));
        sectorSize_ = 1u << shift;
        // the header fills the first sector; only whole sectors count
        sectorCount_ = quint64(f_.size()) < sectorSize_ ? 0 : (quint64(f_.size()) - sectorSize_) / sectorSize_;
        // A file of 2048 bytes with 512-byte sectors has (2048 - 512) / 512 = 3 sectors, numbered
        // 0 to 2. The upper limit keeps the markers outside the range of real sectors and s + 1 in
        // sector() from wrapping.
        if (sectorCount_ == 0 || sectorCount_ >= kMaxRegularSector)
            fail(QStringLiteral("文件长度不正确"));
        // The order matters from here on: claim() needs owner_ at its full size, chain() follows
        // the FAT, and checkEntries() needs both the directory and the mini FAT.
        owner_.assign(sectorCount_, 0);
        readFat(h);
        readDirectory(u32(h + 0x30));
        readMiniFat(u32(h + 0x3C), u32(h + 0x40));
        checkEntries();
    }

    // The bytes of the stream entry of that name (letter case ignored); false when there is none.
    bool stream(const QString& name, QByteArray& out) const
    {
        for (const Entry& e : entries_) {
            // Only streams count (type 2), so a storage of the same name is passed over. The first
            // match in directory order wins.
            if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) {
                out = read(e);
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 left = kNoStream, right = kNoStream, child = kNoStream;
        quint32 start = 0;
        quint64 size = 0;
        std::vector<quint32> sectors, miniSectors;   // the stream's chain, once checked
    };

    [[noreturn]] static void fail(const QString& reason) { throw Bad{reason}; }

    // Sector 0 starts after the header, hence s + 1: with 512-byte sectors, sector 2 is at byte
    // 1536. There is no range test here, so a number must have gone through claim() first.
    const char* sector(quint32 s) const { return f_.constData() + quint64(s + 1) * sectorSize_; }
    quint32 perSector() const { return sectorSize_ / 4; }

    // Gives a sector its one owner. The file's own structures use -1 to -5 and a stream uses its
    // entry index + 1, so no owner is 0, which means unclaimed. Refusing a second claim also ends
    // circular chains, since a loop comes back to a sector it already holds.
    void claim(quint32 s, int owner)
    {
        if (s >= sectorCount_)
            fail(QStringLiteral("扇区号%1超出文件").arg(s));
        if (owner_[s] != 0)
            fail(QStringLiteral("扇区%1被重复使用").arg(s));
        owner_[s] = owner;
    }

    void readFat(const char* h)
    {
        const quint32 fatCount = u32(h + 0x2C);
        const quint32 difatCount = u32(h + 0x48);
        // the header lists the first 109 FAT sectors, each DIFAT sector the next ones but its last
        // place, which names the next DIFAT sector
        const quint64 difatNeeded = fatCount <= 109 ? 0 : (quint64(fatCount) - 109 + perSector() - 2) / (perSector() - 1);
        // The DIFAT count must be exactly the one worked out above, rounded up. With 512-byte
        // sectors each DIFAT sector lists 127 FAT sectors, so 236 FAT sectors need (127 + 126) /
        // 127 = 1 and 237 need 2. Limiting fatCount to the sectors present also bounds the memory
        // reserved below.
        if (fatCount == 0 || fatCount > sectorCount_ || difatCount != difatNeeded ||
            (difatCount == 0 && u32(h + 0x44) != kEndOfChain && u32(h + 0x44) != kFreeSect))
            fail(QStringLiteral("分配表的扇区数不正确"));
        std::vector<quint32> fatSectors;
        for (quint32 i = 0; i < 109; ++i) {
            const quint32 s = u32(h + 0x4C + 4 * i);
            if (i < fatCount)
                fatSectors.push_back(s);
            else if (s != kFreeSect)   // unused places of the header's list stay free
                fail(QStringLiteral("分配表的扇区数不正确"));
        }
        quint32 d = u32(h + 0x44);
        for (quint32 n = 0; n < difatCount && fatSectors.size() < fatCount; ++n) {
            // Claiming comes before reading, so that d is known to lie within the file before its
            // bytes are used.
            claim(d, -1);
            const char* p = sector(d);
            for (quint32 i = 0; i + 1 < perSector() && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(u32(p + 4 * i));
            d = u32(p + 4 * (perSector() - 1));
        }
        if (fatSectors.size() < fatCount)
            fail(QStringLiteral("分配表不完整"));
        // The FAT fills whole sectors, so it may have more places than the file has sectors. An
        // index valid in fat_ is therefore not yet a valid sector, and chain() tests both.
        fat_.reserve(size_t(fatCount) * perSector());
        for (const quint32 s : fatSectors) {
            claim(s, -2);
            const char* p = sector(s);
            for (quint32 i = 0; i < perSector(); ++i)
                fat_.push_back(u32(p + 4 * i));
        }
    }

    // The sectors of a chain of the FAT, each claimed for `owner`.
    std::vector<quint32> chain(quint32 start, int owner)
    {
        // With start 5, fat_[5] = 6 and fat_[6] = kEndOfChain the result is {5, 6}. A start of
        // kEndOfChain gives an empty chain, which callers judge by the length they need. The loop
        // ends on circular input because claim() refuses the repeated sector.
        std::vector<quint32> out;
        for (quint32 s = start; s != kEndOfChain;) {
            if (s >= fat_.size())
                fail(QStringLiteral("扇区链断开"));
            claim(s, owner);
            out.push_back(s);
            s = fat_[s];
        }
        return out;
    }

    void readDirectory(quint32 start)
    {
        // An entry takes 128 bytes, so a sector holds 4 or 32 of them. An empty chain leaves
        // entries_ empty, which the test for the root entry below refuses.
        dirChain_ = chain(start, -3);
        const quint32 perDirSector = sectorSize_ / 128;
        for (const quint32 s : dirChain_) {
            for (quint32 i = 0; i < perDirSector; ++i) {
                const char* p = sector(s) + 128 * i;
                Entry e;
                e.type = quint8(p[0x42]);
                const quint16 nameBytes = u16(p + 0x40);
                if (e.type != 0) {
                    if (e.type != 1 && e.type != 2 && e.type != 5)
                        fail(QStringLiteral("目录项类型不正确"));
                    // The count is in bytes and includes the closing zero: "Book" has 10, and 10 /
                    // 2 - 1 gives its 4 characters. The limit of 64 keeps the name within its
                    // field, and the minimum of 2 keeps the look at the last character from
                    // reaching before the entry.
                    if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0 || u16(p + nameBytes - 2) != 0)
                        fail(QStringLiteral("目录项名称不正确"));
                    e.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(p), nameBytes / 2 - 1);
                    e.left = u32(p + 0x44);
                    e.right = u32(p + 0x48);
                    e.child = u32(p + 0x4C);
                    e.start = u32(p + 0x74);
                    // version 3 files keep only the low 32 bits of a size
                    e.size = sectorSize_ == 512 ? u32(p + 0x78) : (quint64(u32(p + 0x7C)) << 32 | u32(p + 0x78));
                    // Bounds the memory that read() reserves for a stream, and keeps the size
                    // within what a qsizetype can hold.
                    if (e.size > quint64(f_.size()))
                        fail(QStringLiteral("流“%1”的长度超出文件").arg(e.name));
                }
                // Unused entries are stored too, because left, right and child are indexes into
                // this list; leaving one out would shift all those after it.
                entries_.push_back(e);
            }
        }
        if (entries_.empty() || entries_[0].type != 5)
            fail(QStringLiteral("没有根目录项"));
    }

    void readMiniFat(quint32 start, quint32 count)
    {
        // The start is not looked at in this case. miniFat_ stays empty, so checkEntries() then
        // refuses a stream of 1 to 4095 bytes.
        if (count == 0)
            return;
        const std::vector<quint32> sectors = chain(start, -4);
        if (sectors.size() != count)
            fail(QStringLiteral("迷你分配表长度不正确"));
        for (const quint32 s : sectors)
            for (quint32 i = 0; i < perSector(); ++i)
                miniFat_.push_back(u32(sector(s) + 4 * i));
    }

    void checkEntries()
    {
        // the tree of entries: every reference within the directory, no entry reached twice
        std::vector<bool> seen(entries_.size(), false);
        std::vector<quint32> todo{0};
        seen[0] = true;
        while (!todo.empty()) {
            const Entry& e = entries_[todo.back()];
            todo.pop_back();
            for (const quint32 next : {e.left, e.right, e.child}) {
                if (next == kNoStream)
                    continue;
                if (next >= entries_.size() || entries_[next].type == 0 || seen[next])
                    fail(QStringLiteral("目录结构不正确"));
                seen[next] = true;
                todo.push_back(next);
            }
        }
        // the mini stream is the root entry's chain
        Entry& root = entries_[0];
        if (root.size > 0 || !miniFat_.empty()) {
            rootChain_ = root.start == kEndOfChain ? std::vector<quint32>() : chain(root.start, -5);
            // read() relies on this: a mini sector that lies within root.size then has a place in
            // rootChain_.
            if (quint64(rootChain_.size()) * sectorSize_ < root.size)
                fail(QStringLiteral("迷你流长度超出其扇区"));
        }
        std::vector<quint8> miniOwner(miniFat_.size(), 0);
        // Goes through the whole list and not just the entries the tree reaches, because stream()
        // searches the whole list as well.
        for (size_t i = 1; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.type != 2)
                continue;
            if (e.size < 4096) {
                // mini sectors of 64 bytes, all inside the mini stream
                quint64 have = 0;
                // The size decides how far the chain is followed: 130 bytes take three mini
                // sectors (192 bytes), and an empty stream takes none, whatever its start. The
                // step to miniFat_[m] runs after the body has checked m.
                for (quint32 m = e.start; have < e.size; m = miniFat_[m]) {
                    // The index test must come first, as it guards both miniOwner[m] and the sum m
                    // + 1. Mini sector 7 ends at byte 512, so it needs a root size of at least
                    // 512. An end marker met too early fails here as an index out of range.
                    if (m >= miniFat_.size() || quint64(m + 1) * 64 > root.size || miniOwner[m])
                        fail(QStringLiteral("流“%1”的迷你扇区链不正确").arg(e.name));
                    miniOwner[m] = 1;
                    e.miniSectors.push_back(m);
                    have += 64;
                }
            } else {
                // A long stream is followed to its end marker. Its chain may hold more sectors
                // than the size needs; read() cuts off the surplus.
                e.sectors = chain(e.start, int(i) + 1);
                if (quint64(e.sectors.size()) * sectorSize_ < e.size)
                    fail(QStringLiteral("流“%1”的长度超出其扇区").arg(e.name));
            }
        }
    }

    QByteArray read(const Entry& e) const
    {
        QByteArray out;
        out.reserve(qsizetype(e.size));
        if (e.size < 4096) {
            for (const quint32 m : e.miniSectors) {
                // Mini sector 9 starts at byte 576 of the mini stream: with 512-byte sectors that
                // is byte 64 of the second sector in rootChain_. A mini sector never crosses a
                // sector's end, since 64 divides both sector sizes.
                const quint64 at = quint64(m) * 64;
                const quint32 s = rootChain_[at / sectorSize_];
                out.append(sector(s) + at % sectorSize_, 64);
            }
        } else {
            for (const quint32 s : e.sectors)
                out.append(sector(s), sectorSize_);
        }
        // Whole sectors were appended: 5000 bytes in ten 512-byte sectors arrive as 5120 and are
        // cut back here.
        out.truncate(qsizetype(e.size));
        return out;
    }

    const QByteArray& f_;
    quint32 sectorSize_ = 512;
    quint64 sectorCount_ = 0;
    std::vector<int> owner_;   // what each sector belongs to (0: nothing yet)
    std::vector<quint32> fat_, miniFat_, dirChain_, rootChain_;
    std::vector<Entry> entries_;
};

// ----------------------------------------------------------------------------- BIFF records

class Biff {
public:
    // Walks the stream once from front to back. The stream must outlive this object, because the
    // blocks of the shared-string table point into its bytes.
    explicit Biff(const QByteArray& stream) : s_(stream) {}

    // Throws Bad when a record is unsound; false when the workbook is encrypted.
    bool check()
    {
        // record starts, to check the sheets' offsets against
        QSet<quint32> bofAt;
        // Compared only after the walk, since a BOUNDSHEET record may name a place further on in
        // the stream.
        std::vector<quint32> sheetOffsets;
        qint64 pos = 0;
        bool first = true;
        while (pos + 4 <= s_.size()) {
            const char* h = s_.constData() + pos;
            const quint16 type = u16(h);
            const quint16 len = u16(h + 2);
            // biff8_ starts as true, so the first record is measured against the larger limit; the
            // BOF record may then lower it for those that follow.
            if (len > (biff8_ ? kMaxRecordData : kMaxBiff5RecordData) || pos + 4 + len > s_.size())
                fail(QStringLiteral("记录长度超出数据流"));
            const char* d = h + 4;
            if (first) {
                if (type != 0x0809 && type != 0x0409 && type != 0x0209)
                    fail(QStringLiteral("数据流不以BOF记录开始"));
                first = false;
            }
            // The shared-string table ends at the first record that is not a CONTINUE. Checking it
            // before the switch finishes one table before another SST record can replace sstCount_
            // and sst_.
            if (type != 0x003C)
                flushSst();
            switch (type) {
            case 0x0809:   // BOF: the version of the workbook globals decides the string forms
                need(len, 4);
                if (bofAt.isEmpty())
                    biff8_ = u16(d) == 0x0600;
                bofAt.insert(quint32(pos));
                // Dimensions belong to one sheet. At zero they refuse every cell until a DIMENSION
                // record has set them.
                sheetRows_ = sheetCols_ = 0;
                break;
            case 0x0409:
            case 0x0209:
                bofAt.insert(quint32(pos));
                sheetRows_ = sheetCols_ = 0;
                break;
            case 0x002F:   // FILEPASS: what follows is encrypted
                // The walk stops at once, so neither the later records nor the sheet offsets are
                // checked for an encrypted workbook.
                return false;
            case 0x0085:   // BOUNDSHEET
                if (biff8_) {
                    // Asked in two steps: the fixed part must be there before the character count
                    // and flags in it may be read. A name of 6 two-byte characters then needs 8 +
                    // 12 = 20 bytes.
                    need(len, 8);
                    need(len, 8 + quint32(quint8(d[6])) * ((d[7] & 1) ? 2 : 1));
                } else {
                    need(len, 7);
                    need(len, 7 + quint32(quint8(d[6])));
                }
                sheetOffsets.push_back(u32(d));
                break;
            case 0x041E:   // FORMAT
                if (biff8_) {
                    need(len, 5);
                    need(len, 5 + quint32(u16(d + 2)) * ((d[4] & 1) ? 2 : 1));
                } else {
                    need(len, 3);
                    need(len, 3 + quint32(quint8(d[2])));
                }
                break;
            case 0x0200:   // DIMENSION
                checkDimension(d, len);
                break;
            case 0x0204:   // LABEL
            case 0x00D6:   // RSTRING
                cell(d, len);
                if (biff8_) {
                    need(len, 9);
                    need(len, 9 + quint32(u16(d + 6)) * ((d[8] & 1) ? 2 : 1));
                } else {
                    need(len, 8);
                    need(len, 8 + quint32(u16(d + 6)));
                }
                break;
            case 0x00FD:   // LABELSST
                cell(d, len);
                need(len, 10);
                // sstCount_ is 0 until an SST record has been met, so a cell that names a shared
                // string before that is refused.
                if (u32(d + 6) >= sstCount_)
                    fail(QStringLiteral("共享字符串序号%1超出范围").arg(u32(d + 6)));
                break;
            case 0x0203:   // NUMBER
            case 0x0006:   // FORMULA (its cached result where a NUMBER has its value)
                cell(d, len);
                need(len, 14);
                break;
            case 0x027E:   // RK
                cell(d, len);
                need(len, 10);
                break;
            case 0x0205:   // BOOLERR
                cell(d, len);
                need(len, 8);
                break;
            case 0x0201:   // BLANK
                cell(d, len);
                break;
            case 0x0207:   // STRING: the text result of the formula before it
                if (biff8_) {
                    // a long text runs on into CONTINUE records, each with a flags byte first
                    need(len, 3);
                    // Only looks ahead: pos does not move, and the main loop still visits these
                    // CONTINUE records and checks their lengths.
                    continuedText(pos + 4 + len, u16(d), d[2] & 1, len - 3);
                } else {
                    need(len, 2);
                    need(len, 2 + quint32(u16(d)));
                }
                break;
            case 0x00E0:   // XF
                need(len, 4);
                break;
            case 0x0022:   // DATEMODE
            case 0x0042:   // CODEPAGE
                need(len, 2);
                break;
            case 0x00BD:   // MULRK: row, first column, (xf, rk) each, last column
            case 0x00BE: { // MULBLANK: row, first column, xf each, last column
                // Needed before the next lines, where len - 2 and len - 6 would otherwise fall
                // below zero.
                need(len, 6);
                const int each = type == 0x00BD ? 6 : 2;
                const quint16 firstCol = u16(d + 2), lastCol = u16(d + len - 2);
                // The record must be filled exactly by its columns: a MULRK for columns 2 to 4 has
                // 6 + 3 * 6 = 24 bytes, and (24 - 6) / 6 = 3 = 4 - 2 + 1. With the order of the
                // columns known, placing the last one covers the others.
                if (lastCol < firstCol || (len - 6) % each != 0 || quint32((len - 6) / each) != quint32(lastCol - firstCol + 1))
                    fail(QStringLiteral("单元格记录长度不正确"));
                place(u16(d), lastCol);
                break;
            }
            case 0x00FC:   // SST, continued by CONTINUE records
                need(len, 8);
                sstCount_ = u32(d + 4);
                // Each string takes at least three bytes, so a count above the stream's size
                // cannot be true.
                if (sstCount_ > quint32(s_.size()))
                    fail(QStringLiteral("共享字符串个数不正确"));
                sst_.clear();
                sst_.push_back({d + 8, len - 8});
                inSst_ = true;
                break;
            case 0x003C:   // CONTINUE
                // CONTINUE records also follow other kinds of record; only those directly after
                // the SST belong to the table.
                if (inSst_)
                    sst_.push_back({d, len});
                break;
            default:
                break;
            }
            pos += 4 + len;
        }
        // The table may be the last thing in the stream, with no later record to set off its
        // check.
        flushSst();
        if (first)
            fail(QStringLiteral("数据流为空"));
        for (const quint32 at : sheetOffsets)
            if (!bofAt.contains(at))
                fail(QStringLiteral("工作表位置%1不正确").arg(at));
        return true;
    }

private:
    struct Block {
        const char* data;
        int size;
    };

    [[noreturn]] static void fail(const QString& reason) { throw Bad{reason}; }
    static void need(quint32 len, quint32 bytes)
    {
        if (bytes > len)
            fail(QStringLiteral("记录中的文字超出记录"));
    }

    // The characters of a text, `have` bytes of them in its record: what the record cannot hold
    // must follow in the CONTINUE records from `next` on.
    void continuedText(qint64 next, quint32 chars, bool wide, quint32 have) const
    {
        // Five two-byte characters with 6 bytes at hand leave two, which the next CONTINUE must
        // supply, in one or two bytes each as its own flags byte says. Each pass moves next on by
        // at least 5 bytes, so the loop ends.
        for (;;) {
            const quint32 width = wide ? 2 : 1;
            const quint32 here = qMin(chars, have / width);
            chars -= here;
            if (chars == 0)
                return;
            if (next + 4 > s_.size() || u16(s_.constData() + next) != 0x003C)
                fail(QStringLiteral("记录中的文字超出记录"));
            const quint16 len = u16(s_.constData() + next + 2);
            if (len < 1 || next + 4 + len > s_.size())
                fail(QStringLiteral("记录中的文字超出记录"));
            wide = s_.at(next + 4) & 1;
            have = len - 1u;
            next += 4 + len;
        }
    }

    void checkDimension(const char* d, quint16 len)
    {
        quint64 rows = 0, cols = 0;
        if (biff8_) {
            need(len, 12);
            rows = u32(d + 4);
            cols = u16(d + 10);
            if (u32(d) > rows || u16(d + 8) > cols || rows > 65536 || cols > 256)
                fail(QStringLiteral("工作表范围不正确"));
        } else {
            need(len, 8);
            rows = u16(d + 2);
            cols = u16(d + 6);
            if (u16(d) > rows || u16(d + 4) > cols || cols > 256)
                fail(QStringLiteral("工作表范围不正确"));
        }
        // The product is limited as well as each side: 65536 rows by 256 columns, 16,777,216
        // cells, passes the tests above but is refused here. The upper bounds are one past the
        // last row and column, so an empty sheet of 0 by 0 passes.
        if (rows * cols > quint64(kXlsMaxDeclaredCells))
            fail(QStringLiteral("工作表范围过大"));
        sheetRows_ = quint32(rows);
        sheetCols_ = quint32(cols);
    }

    // A cell record: row and column first, within the sheet's declared dimensions.
    void cell(const char* d, quint16 len)
    {
        need(len, 6);
        place(u16(d), u16(d + 2));
    }
    void place(quint32 row, quint32 col) const
    {
        if (row >= sheetRows_ || col >= sheetCols_)
            fail(QStringLiteral("单元格(%1,%2)在工作表范围之外").arg(row + 1).arg(col + 1));
    }

    // The strings of the shared-string table, read across its CONTINUE records: each must end
    // within them, and there must be as many as the table says.
    void flushSst()
    {
        if (!inSst_)
            return;
        inSst_ = false;
        // b and at are the reading position, block and byte within it, which the lambdas below
        // share and move.
        size_t b = 0;
        int at = 0;
        auto avail = [&]() { return b < sst_.size() ? sst_[b].size - at : 0; };
        auto nextBlock = [&]() {
            // A loop and not a single step, because a CONTINUE record may be empty.
            while (b < sst_.size() && at >= sst_[b].size) {
                ++b;
                at = 0;
            }
            return b < sst_.size();
        };
        auto take = [&](int n) -> const char* {   // n bytes of a header that may not be split
            if (!nextBlock() || avail() < n)
                fail(QStringLiteral("共享字符串表不完整"));
            const char* p = sst_[b].data + at;
            at += n;
            return p;
        };
        auto skip = [&](quint64 n) {   // bytes that may run on into the next record
            while (n > 0) {
                if (!nextBlock())
                    fail(QStringLiteral("共享字符串表不完整"));
                const quint64 k = qMin<quint64>(n, quint64(avail()));
                at += int(k);
                n -= k;
            }
        };
        for (quint32 i = 0; i < sstCount_; ++i) {
            quint32 chars = u16(take(2));
            quint8 flags = quint8(*take(1));
            quint32 runs = 0, ext = 0;
            if (flags & 0x08)
                runs = u16(take(2));
            if (flags & 0x04)
                ext = u32(take(4));
            // the characters; a CONTINUE record inside them starts with a new flags byte
            while (chars > 0) {
                if (!nextBlock())
                    fail(QStringLiteral("共享字符串表不完整"));
                const int width = (flags & 1) ? 2 : 1;
                const quint32 here = qMin<quint32>(chars, quint32(avail() / width));
                // Nothing fits when a two-byte character has just one byte left in the block;
                // without this test the loop would never advance.
                if (here == 0)
                    fail(QStringLiteral("共享字符串表不完整"));
                at += int(here) * width;
                chars -= here;
                if (chars > 0) {
                    // Characters may go on in the next record only when this one is used up to its
                    // last byte. Five two-byte characters with 7 bytes left take 6 and leave one
                    // over, which is refused.
                    if (at != sst_[b].size)
                        fail(QStringLiteral("共享字符串表不完整"));
                    if (!nextBlock())
                        fail(QStringLiteral("共享字符串表不完整"));
                    flags = quint8(*take(1));
                }
            }
            // Formatting runs of 4 bytes each and the extra data follow the characters: 3 runs and
            // 10 extra bytes make 22 to pass over. The sum is 64 bits wide because ext alone may
            // fill 32.
            skip(quint64(runs) * 4 + ext);
        }
        sst_.clear();
    }

    const QByteArray& s_;
    bool biff8_ = true;
    quint32 sheetRows_ = 0, sheetCols_ = 0;
    quint32 sstCount_ = 0;
    bool inSst_ = false;
    std::vector<Block> sst_;
};

}  // namespace

// The container is checked first, then the records of the stream taken from it. The reason is
// filled only for Damaged and stays empty for the other two results.
TXlsCheck CheckXlsStructure(const QByteArray& file, QString& reason)
{
    reason.clear();
    try {
        Compound doc(file);
        doc.check();
        QByteArray stream;
        // "Workbook" is tried first, so it is the one checked in a file that holds both streams.
        if (!doc.stream(QStringLiteral("Workbook"), stream) && !doc.stream(QStringLiteral("Book"), stream)) {
            QByteArray ignored;
            if (doc.stream(QStringLiteral("EncryptedPackage"), ignored))
                return TXlsCheck::Encrypted;
            reason = QStringLiteral("没有工作簿数据流");
            return TXlsCheck::Damaged;
        }
        return Biff(stream).check() ? TXlsCheck::Sound : TXlsCheck::Encrypted;
    } catch (const Bad& bad) {
        reason = bad.reason;
        return TXlsCheck::Damaged;
    }
}
