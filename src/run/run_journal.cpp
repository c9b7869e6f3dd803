/*
 * Writes a run to a byte journal and replays it. Each record is a little-endian 32-bit content
 * length, one type byte, the contents, then a CRC-32 of the type byte and contents. A header
 * carries the run's meta and its starting state. Later Tick, Changes and End records carry only
 * what changed, as changesBetween finds it from two runStateOf snapshots, and Stored records mark
 * a channel part as written back. readJournal applies whole records in order and stops at the
 * first one that is cut short, damaged or out of place.
 */
#include "run/run_journal.h"

#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace varnot {
namespace {

constexpr quint32 kVersion = 1;
constexpr qsizetype kMaxContents = 1 << 20;  // far above any record; a larger length is damage
// A record of L content bytes takes L + 9 bytes: 20 bytes of contents become 29, with the CRC at
// offset 25.
constexpr qsizetype kFraming = 4 + 1 + 4;    // length, type, CRC

// Writer and reader both call this before any field, so the byte layout does not depend on the
// host; single precision writes the floats as 4 bytes.
void prepare(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
}

void putMarks(QDataStream& s, const ChannelMarks& m) {
    s << m.stopped << m.ended << m.firstMark << m.sparkSeen << m.sparkCount << m.endSample << m.tLimit << m.tEnd
      << m.Vmax << m.tVmax << m.Vmin << m.hxfd;
}

void getMarks(QDataStream& s, ChannelMarks& m) {
    s >> m.stopped >> m.ended >> m.firstMark >> m.sparkSeen >> m.sparkCount >> m.endSample >> m.tLimit >> m.tEnd >>
        m.Vmax >> m.tVmax >> m.Vmin >> m.hxfd;
}

void putChanges(QDataStream& s, const JournalChanges& c) {
    // The count goes out as one byte and the amps are written at the same index, so volts and amps
    // have to be the same length.
    s << qint32(c.sample) << quint8(c.volts.size());
    for (std::size_t i = 0; i < c.volts.size(); ++i) s << c.volts[i] << c.amps[i];
    // Each text carries its channel and field index; index kFieldCount stands for the channel's
    // status panel, as apply reads it.
    s << quint32(c.texts.size());
    for (const JournalChanges::Text& t : c.texts) s << quint8(t.ch) << quint8(t.index) << t.text;
    s << quint8(c.marks.size());
    for (const auto& [ch, m] : c.marks) {
        s << quint8(ch);
        putMarks(s, m);
    }
    // The flag and a value are always written, 0 when absent, so the reader sees a fixed layout.
    s << c.hxfd16.has_value() << c.hxfd16.value_or(0.0f);
}

// Reads changes as putChanges wrote them; false on anything outside the run's channels.
bool getChanges(QDataStream& s, JournalChanges& c, const JournalMeta& meta) {
    const auto inRange = [&](int ch) { return ch >= meta.firstCh && ch <= meta.lastCh; };
    qint32 sample = 0;
    quint8 count = 0;
    s >> sample >> count;
    // Sample indices run from 0 to kLastSample, the size the replay buffers get.
    if (sample < 0 || sample > kLastSample) return false;
    // A count that does not fit the range rejects the record: range 3..5 with sample 7 needs
    // exactly 3 volt/amp pairs, and sample 0 needs none.
    if (count != (sample > 0 ? meta.lastCh - meta.firstCh + 1 : 0)) return false;
    c.sample = sample;
    c.volts.resize(count);
    c.amps.resize(count);
    for (int i = 0; i < count; ++i) s >> c.volts[i] >> c.amps[i];
    quint32 texts = 0;
    s >> texts;
    // Bounded before resize, so a damaged count cannot make a huge allocation: at most one text
    // per field plus one panel per channel.
    if (texts > quint32(kChannels * (kFieldCount + 1))) return false;
    c.texts.resize(texts);
    for (JournalChanges::Text& t : c.texts) {
        quint8 ch = 0, index = 0;
        s >> ch >> index >> t.text;
        if (!inRange(ch) || index > kFieldCount) return false;
        t.ch = ch;
        t.index = index;
    }
    quint8 marks = 0;
    s >> marks;
    if (marks > kChannels) return false;
    c.marks.resize(marks);
    for (auto& [ch, m] : c.marks) {
        quint8 c8 = 0;
        s >> c8;
        if (!inRange(c8)) return false;
        ch = c8;
        getMarks(s, m);
    }
    bool scaled = false;
    float hxfd16 = 0;
    s >> scaled >> hxfd16;
    if (scaled) c.hxfd16 = hxfd16;
    // A read past the end of the contents leaves the stream's status bad, so a truncated record
    // fails here even when every check above passed.
    return s.status() == QDataStream::Ok;
}

void apply(JournalReading& r, const JournalChanges& c) {
    if (c.sample > 0) {
        for (std::size_t i = 0; i < c.volts.size(); ++i) {
            const int ch = r.meta.firstCh + int(i);
            // Pair i belongs to channel firstCh + i and goes to index c.sample of its buffers.
            r.V[ch][c.sample] = c.volts[i];
            r.I[ch][c.sample] = c.amps[i];
        }
        r.lastSample = c.sample;
    }
    for (const JournalChanges::Text& t : c.texts) {
        if (t.index == kFieldCount)
            r.state.panels[t.ch] = t.text;
        else
            r.state.fields[t.index][t.ch] = t.text;
    }
    // Marks replace the channel's whole set rather than being merged.
    for (const auto& [ch, m] : c.marks) r.state.marks[ch] = m;
    if (c.hxfd16) r.state.hxfd16 = *c.hxfd16;
}

void putLe32(QByteArray& out, quint32 v) {
    // Writes the least significant byte first whatever the host's byte order; getLe32 reverses it.
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

quint32 getLe32(const QByteArray& in, qsizetype at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= quint32(quint8(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

// Snapshots every channel, not only the run's range; changesBetween limits the comparison to the
// range later.
RunState runStateOf(const ConsoleState& s, const ChannelView& view, const Plots& plots) {
    RunState r;
    r.fields = s.fields;
    for (int ch = 0; ch < kChannels; ++ch) {
        r.panels[ch] = s.statusPanels[ch];
        ChannelMarks& m = r.marks[ch];
        m.stopped = s.chStopped[ch];
        m.ended = s.chEnded[ch];
        m.firstMark = view.firstMark[ch];
        m.sparkSeen = view.sparkSeen[ch];
        m.sparkCount = view.sparkCount[ch];
        m.endSample = view.endSample[ch];
        m.tLimit = view.tLimit[ch];
        m.tEnd = view.tEnd[ch];
        m.Vmax = view.Vmax[ch];
        m.tVmax = view.tVmax[ch];
        m.Vmin = view.Vmin[ch];
        m.hxfd = plots.hxfd[ch];
    }
    r.hxfd16 = plots.hxfd16;
    return r;
}

JournalChanges changesBetween(const RunState& before, const RunState& now, int first, int last) {
    JournalChanges c;
    for (int ch = first; ch <= last; ++ch) {
        for (int f = 0; f < kFieldCount; ++f)
            if (now.fields[f][ch] != before.fields[f][ch]) c.texts.push_back({ch, f, now.fields[f][ch]});
        if (now.panels[ch] != before.panels[ch]) c.texts.push_back({ch, kFieldCount, now.panels[ch]});
        // Marks go out whole whenever any member differs, as ChannelMarks's == judges it.
        if (!(now.marks[ch] == before.marks[ch])) c.marks.emplace_back(ch, now.marks[ch]);
    }
    // hxfd16 is one value for all channels, so it is compared outside the channel loop.
    if (now.hxfd16 != before.hxfd16) c.hxfd16 = now.hxfd16;
    return c;
}

std::uint32_t crc32(const QByteArray& bytes) {
    // crc32_z(0, nullptr, 0) gives zlib's initial value, so the result is the plain CRC-32 of the
    // bytes.
    return std::uint32_t(::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                                   z_size_t(bytes.size())));
}

QByteArray encodeRecord(JournalRecord type, const QByteArray& contents) {
    QByteArray checked;
    checked.reserve(contents.size() + 1);
    checked.append(char(type));
    checked.append(contents);
    QByteArray out;
    out.reserve(contents.size() + kFraming);
    putLe32(out, quint32(contents.size()));
    out.append(checked);
    // The checksum covers the type byte and contents but not the length; a damaged length shows up
    // as a CRC read at the wrong offset, or as a length over kMaxContents.
    putLe32(out, crc32(checked));
    return out;
}

QByteArray encodeHeader(const JournalMeta& meta, const RunState& start) {
    QByteArray contents;
    QDataStream s(&contents, QIODevice::WriteOnly);
    prepare(s);
    // readJournal reads these fields back in exactly this order; changing one side alone makes
    // every header fail.
    s << kVersion << qint8(meta.group) << qint8(meta.firstCh) << qint8(meta.lastCh) << meta.startedMs << meta.folder;
    for (int ch = 0; ch < kChannels; ++ch) s << quint8(meta.kind[ch]) << meta.linked[ch];
    for (int g = 0; g < kGroups; ++g) s << meta.afterBoiling[g] << meta.linkageSwitch[g];
    s << meta.currentVisible;
    // The whole starting state of the range, as changes against a state with nothing in it.
    putChanges(s, changesBetween(RunState{}, start, meta.firstCh, meta.lastCh));
    return encodeRecord(JournalRecord::Header, contents);
}

QByteArray encodeChanges(JournalRecord type, const JournalChanges& changes) {
    QByteArray contents;
    QDataStream s(&contents, QIODevice::WriteOnly);
    prepare(s);
    putChanges(s, changes);
    return encodeRecord(type, contents);
}

QByteArray encodeStored(int ch, StoredPart part) {
    QByteArray contents;
    {
        // The stream lives in its own scope, so it is gone before the bytes are framed.
        QDataStream s(&contents, QIODevice::WriteOnly);
        prepare(s);
        s << qint8(ch) << quint8(part);
    }
    return encodeRecord(JournalRecord::Stored, contents);
}

JournalReading readJournal(const QByteArray& bytes) {
    JournalReading r;
    qsizetype at = 0;
    // Fewer than 9 remaining bytes cannot hold a record, so they count as dropped.
    while (bytes.size() - at >= kFraming) {
        const qsizetype length = getLe32(bytes, at);
        // A length over 1 MiB, or one that runs past the end of the bytes, ends the replay; so
        // does a CRC mismatch below.
        if (length > kMaxContents || bytes.size() - at - kFraming < length) break;
        const QByteArray checked = bytes.mid(at + 4, length + 1);
        if (crc32(checked) != getLe32(bytes, at + 4 + 1 + length)) break;
        const auto type = JournalRecord(quint8(checked[0]));
        const QByteArray contents = checked.mid(1);
        QDataStream s(contents);
        prepare(s);
        bool whole = false;
        // Only the first header is accepted. Any record before it, or a second header, is not
        // whole and stops the replay, so a journal has to begin with its header.
        if (type == JournalRecord::Header && !r.valid) {
            quint32 version = 0;
            qint8 group = 0, first = 0, last = 0;
            s >> version >> group >> first >> last >> r.meta.startedMs >> r.meta.folder;
            JournalMeta& m = r.meta;
            m.group = group;
            m.firstCh = first;
            m.lastCh = last;
            for (int ch = 0; ch < kChannels; ++ch) {
                quint8 kind = 0;
                s >> kind >> m.linked[ch];
                // A kind byte above Electrolyte is clamped to Electrolyte rather than rejected.
                m.kind[ch] = TestKind(std::min<quint8>(kind, quint8(TestKind::Electrolyte)));
            }
            for (int g = 0; g < kGroups; ++g) s >> m.afterBoiling[g] >> m.linkageSwitch[g];
            s >> m.currentVisible;
            JournalChanges start;
            // The && order makes the range checks run before getChanges uses the range.
            // getChanges's final status check also covers the header fields read before it.
            whole = version == kVersion && group >= 0 && group < kGroups && first >= 0 && first <= last &&
                    last < kChannels && getChanges(s, start, m) && start.sample == 0 && s.atEnd();
            if (whole) {
                // Buffers hold kLastSample + 1 entries, so apply can write at index kLastSample.
                for (auto& v : r.V) v.assign(kLastSample + 1, 0.0f);
                for (auto& v : r.I) v.assign(kLastSample + 1, 0.0f);
                apply(r, start);
                r.valid = true;
            }
        } else if (r.valid && !r.ended &&
                   (type == JournalRecord::Tick || type == JournalRecord::Changes || type == JournalRecord::End)) {
            JournalChanges c;
            // A Tick must carry a sample and Changes or End must not; after an End, any further
            // change record stops the replay.
            whole = getChanges(s, c, r.meta) && s.atEnd() && (type == JournalRecord::Tick) == (c.sample > 0);
            if (whole) {
                apply(r, c);
                r.ended = type == JournalRecord::End;
            }
        } else if (r.valid && type == JournalRecord::Stored) {
            qint8 ch = -1;
            quint8 part = kStoredParts;
            s >> ch >> part;
            whole = s.status() == QDataStream::Ok && s.atEnd() && ch >= 0 && ch < kChannels && part < kStoredParts;
            if (whole) r.stored[ch][part] = true;
        }
        if (!whole) break;
        at += length + kFraming;
    }
    // wholeBytes is where the last whole record ends; every byte after it counts as dropped.
    r.wholeBytes = at;
    r.droppedBytes = bytes.size() - at;
    return r;
}

}  // namespace varnot
