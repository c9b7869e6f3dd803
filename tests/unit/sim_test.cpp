/*
 * Drives the instrument simulator directly through `answer()` and reads its answers the way the
 * console does, checking the waveform presets, seed and clock determinism, command decoding and
 * frame reassembly, idle decay, leakage and electrolyte runs, word encodings, link faults, and the
 * pty and TCP endpoints. The helpers build poll frames with fixed set points and step one run
 * sample by sample, passing wall time equal to the sample index so the sample clock and the wall
 * argument agree. Endpoint tests need an event loop, so they first create or reuse a single
 * `QCoreApplication` and then spin it with a deadline until the awaited bytes or state arrive.
 */
#include "sim/frame_assembler.h"
#include "sim/instrument.h"
#include "sim/pty_endpoint.h"
#include "sim/serial_line.h"
#include "sim/tcp_endpoint.h"

#include "common/corrections.h"
#include "link/frames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace varnot;
using namespace varnot::sim;

namespace {

// One channel as the console shows it: volts and milliamps.
struct Reading {
    double v = 0, i = 0;
};

// What the console shows for a channel of a response (its acquisition rule, coefficients 1).
Reading consoleReading(const QByteArray& response, int ch) {
    // E and F always correct the voltage; G and H correct the current only above 1 mA.
    const FixedCorrection& k = kFixedCorrections[ch];
    // The current word of channel ch lies at byte 18 + 16 * ch, after its voltage word; a word of
    // 10000 reads 2.0 mA.
    double i = getWord(response, 18 + 16 * ch) / 5000.0;
    // The voltage word lies at byte 16 + 16 * ch; a word of 25000 reads 500 V.
    double v = getWord(response, 16 + 16 * ch) / 50.0;
    v = v * k.E + k.F;
    // Readings of exactly 1 mA or below keep their decoded value; the round-trip test straddles
    // this with 0.999, 1.0 and 1.001.
    if (i > 1) i = i * k.G + k.H;
    // The voltage loses 0.1 V per mA, so 2 mA takes off 0.2 V. The clamp turns any negative result
    // into exactly 0, which the zero-set-point test relies on.
    v -= 0.1 * i;
    return {std::max(v, 0.0), std::max(i, 0.0)};
}

// Every channel runs the same kind with the temperature reported OK and nothing stopped. Every
// channel also gets 500 V formation at 2 mA, and tests override single channels afterwards.
PollInput pollInput(int n, bool run = true, TestKind kind = TestKind::TV) {
    PollInput in;
    in.n = n;
    in.testRun = run;
    in.tempOk = true;
    in.chStopped.fill(false);
    in.kind.fill(kind);
    for (auto& f : in.fields) {
        f.formationVoltage = QStringLiteral("500");
        f.testCurrent = QStringLiteral("2");
        f.leakageVoltage = QStringLiteral("100");
        f.elecSetVoltage = QStringLiteral("600");
        f.elecCurrent = QStringLiteral("2");
    }
    return in;
}

// The tests assume these inputs always build a frame; `value()` gives no fallback.
QByteArray frame(const PollInput& in) { return buildPollFrame(in).value(); }

// All channels share one preset. The default seed is 1, so two simulators differ only when a test
// passes another seed.
Config allChannels(const char* preset, std::uint64_t seed = 1) {
    Config c;
    c.seed = seed;
    c.channels.fill(ChannelProfile::preset(QString::fromLatin1(preset)).value());
    return c;
}

// A missing answer fails the current test but returns an empty array, so the caller keeps running
// on empty words rather than aborting.
QByteArray answerOf(Instrument& sim, const QByteArray& f, double wall = 0) {
    const auto r = sim.answer(f, wall);
    EXPECT_TRUE(r.has_value());
    return r.value_or(QByteArray());
}

// Console readings of every channel for samples n = 0..last of one run.
std::vector<PerChannel<Reading>> runSamples(Instrument& sim, int last, TestKind kind = TestKind::TV) {
    // Row n holds sample n, polled at wall time n, so the result has last + 1 rows.
    std::vector<PerChannel<Reading>> out;
    for (int n = 0; n <= last; ++n) {
        const QByteArray r = answerOf(sim, frame(pollInput(n, true, kind)), n);
        PerChannel<Reading> row;
        for (int c = 0; c < kChannels; ++c) row[c] = consoleReading(r, c);
        out.push_back(row);
    }
    return out;
}

// Reuses an existing application object or creates one once and never deletes it. argc and argv
// are static because `QCoreApplication` keeps referring to them.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "sim_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Processes events in slices of at most 20 ms until done() holds. It returns false once 5 s have
// passed, so a hung endpoint fails the test instead of blocking it.
bool processUntil(const std::function<bool()>& done) {
    app();
    QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

// ---- TV test -------------------------------------------------------------------------------

TEST(SimTv, WorkedFoilExamplesGiveTheirRiseTimeAndTvValue) {
    // delay is how many samples after the rise time the TV value is read.
    struct Case {
        const char* preset;
        int delay;
        double tr, tv;
        double plateauMa;  // the current has fallen below this by the TV reading
    };
    // 500 V formation, 2 mA, 90 %; rise time = first sample at or above 450 V.
    const Case cases[] = {
        {"fresh", 180, 32, 502, 0.6},
        {"weak", 180, 34, 482, 0.6},
        {"boiled", 60, 110, 496, 1.2},  // still creeping after only 60 s
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.preset);
        Instrument sim(allChannels(tc.preset));
        const auto samples = runSamples(sim, 320);
        for (int c = 0; c < kChannels; ++c) {
            SCOPED_TRACE(c + 1);
            const auto hit = std::find_if(samples.begin(), samples.end(),
                                          [c](const auto& row) { return row[c].v >= 450.0; });
            ASSERT_NE(hit, samples.end());
            // The index is the sample number, i.e. model seconds. For "fresh", 450 V is reached
            // near sample 32, so the TV reading at sample 212 must lie within 1 V of 502.
            const int tr = static_cast<int>(hit - samples.begin());
            EXPECT_NEAR(tr, tc.tr, 1.5);
            EXPECT_NEAR(samples[tr + tc.delay][c].v, tc.tv, 1.0);
            // Full current while charging, far less on the plateau.
            EXPECT_NEAR(samples[5][c].i, 2.0, 0.05);
            EXPECT_LT(samples[tr + tc.delay][c].i, tc.plateauMa);
        }
    }
}

// "open" holds about 625 V with no current, "short" about 0 V at the full 2 mA, and "never90"
// stays between 380 and 420 V, below 450. Checking sample 1 and sample 300 shows each fault from
// the start and that it lasts.
TEST(SimTv, FaultProfiles) {
    struct Case {
        const char* preset;
        int n;
        double vLo, vHi, iLo, iHi;
    };
    const Case cases[] = {
        {"open", 1, 624, 626, 0, 0.01},    {"open", 300, 624, 626, 0, 0.01},
        {"short", 1, 0, 1, 1.95, 2.05},    {"short", 300, 0, 1, 1.95, 2.05},
        {"never90", 300, 380, 420, 0, 2.05},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.preset << " n=" << tc.n);
        Instrument sim(allChannels(tc.preset));
        const auto samples = runSamples(sim, tc.n);
        for (int c = 0; c < kChannels; ++c) {
            const Reading r = samples[tc.n][c];
            EXPECT_GE(r.v, tc.vLo);
            EXPECT_LE(r.v, tc.vHi);
            EXPECT_GE(r.i, tc.iLo);
            EXPECT_LE(r.i, tc.iHi);
        }
    }
}

// ---- determinism and clocks ------------------------------------------------------------------

TEST(SimClock, SameSeedGivesSameBytesWhateverTheFramesPerSample) {
    Instrument once(allChannels("fresh", 7));
    Instrument twice(allChannels("fresh", 7));
    std::vector<QByteArray> expected;
    // The reference: one poll per sample, one sample per second.
    for (int n = 0; n <= 60; ++n) expected.push_back(answerOf(once, frame(pollInput(n)), n * 1.0));
    for (int n = 0; n <= 60; ++n) {
        // Polled every 0.8 s while sampled every second: some samples are polled twice.
        const int polls = n % 3 == 0 ? 2 : 1;
        for (int k = 0; k < polls; ++k)
            EXPECT_EQ(answerOf(twice, frame(pollInput(n)), n * 0.8 + k * 0.8), expected[n]) << n;
    }
    // A sample index that goes back starts a new run.
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(answerOf(twice, frame(pollInput(n)), 100.0 + n), expected[n]) << n;
}

TEST(SimClock, DifferentSeedsDifferOnlyInNoise) {
    Instrument a(allChannels("fresh", 1));
    Instrument b(allChannels("fresh", 2));
    const auto ra = runSamples(a, 100);
    const auto rb = runSamples(b, 100);
    // Counts channel-samples whose voltages differ at all. More than 500 must differ, yet every
    // pair stays within 2 V.
    int differing = 0;
    for (int n = 0; n <= 100; ++n)
        for (int c = 0; c < kChannels; ++c) {
            if (ra[n][c].v != rb[n][c].v) ++differing;
            EXPECT_NEAR(ra[n][c].v, rb[n][c].v, 2.0);
        }
    EXPECT_GT(differing, 500);
}

TEST(SimClock, WallClockRunsScaledFromTheRunCommand) {
    Config config = allChannels("fresh");
    // Scale 10 makes one wall second ten model seconds.
    config.clock = ClockMode::WallTime;
    config.wallScale = 10.0;
    Instrument wall(config);
    Instrument sample(allChannels("fresh"));
    // The first running poll starts the run at wall 500.
    answerOf(wall, frame(pollInput(1)), 500.0);  // the run starts here
    // The frames' sample index plays no part: 3.3 wall seconds later is model second 33.
    const Reading w = consoleReading(answerOf(wall, frame(pollInput(1)), 503.3), 3);
    const auto s = runSamples(sample, 33);
    // Channel index 3 at model second 33, compared with sample 33 of a sample-clocked run. Above
    // 440 V, because fresh foil passes 450 V near second 32.
    EXPECT_NEAR(w.v, s[33][3].v, 1.0);
    EXPECT_GT(w.v, 440.0);
}

// ---- frames --------------------------------------------------------------------------------

TEST(SimFrames, HandshakeGetsItsReply) {
    Instrument sim(Config{});
    const QByteArray r = answerOf(sim, buildHandshakeFrame());
    EXPECT_EQ(r.size(), kResponseSize);
    EXPECT_TRUE(isHandshakeReply(r));
    EXPECT_TRUE(checkResponse(r));
    // A handshake does not count as an answered poll.
    EXPECT_EQ(sim.pollsAnswered(), 0);
    const QByteArray poll = answerOf(sim, frame(pollInput(0)));
    EXPECT_FALSE(isHandshakeReply(poll));
    EXPECT_TRUE(checkResponse(poll));
}

TEST(SimFrames, DecodeRecoversTheSetPointsTheConsoleSent) {
    PollInput in = pollInput(42);
    // A trim of 1.1 on channel index 1 scales its corrected set-point word. The decoded set
    // voltage is ((625A + B) * 1.1 - B) / A instead of the 625 V every other channel decodes at
    // 500 V formation.
    in.KV[1] = 1.1f;  // an operator's voltage trim really changes the output
    // Zero voltage and current set points decode as a channel that is off.
    in.fields[4].formationVoltage = QStringLiteral("0");
    in.fields[4].testCurrent = QStringLiteral("0");
    const auto d = Instrument::decodeCommand(frame(in));
    ASSERT_TRUE(d.has_value());
    EXPECT_FALSE(d->handshake);
    EXPECT_EQ(d->runCommand, 7);
    EXPECT_EQ(d->n, 42);
    for (int c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c + 1);
        EXPECT_EQ(d->control[c], 3);
        if (c == 4) {
            EXPECT_FALSE(d->channelOn(c));
            continue;
        }
        EXPECT_TRUE(d->channelOn(c));
        const FixedCorrection& k = kFixedCorrections[c];
        const double expectedV = c == 1 ? ((625 * k.A + k.B) * 1.1f - k.B) / k.A : 625.0;
        EXPECT_NEAR(d->setVoltage[c], expectedV, 0.02);
        EXPECT_NEAR(d->setCurrent[c], 2.0, 0.0002);
    }
    // An all-zero array of 106 bytes does not decode.
    EXPECT_FALSE(Instrument::decodeCommand(QByteArray(106, '\0')).has_value());
    EXPECT_TRUE(Instrument::decodeCommand(buildHandshakeFrame())->handshake);
}

// The assembler drops 5 leading garbage bytes and, later, the whole frame whose trailer byte was
// zeroed. The `discarded()` check counts both.
TEST(SimFrames, AssemblerResynchronisesAfterGarbage) {
    const QByteArray a = frame(pollInput(1));
    const QByteArray b = frame(pollInput(2));
    QByteArray broken = frame(pollInput(3));
    broken[105] = 0;  // wrong trailer: not a frame
    FrameAssembler asm_;
    // `ends` says where in the fed bytes each frame's last byte lies (how long it took to arrive).
    QList<qsizetype> ends;
    // a is still incomplete after its first 50 bytes, so nothing comes out.
    EXPECT_TRUE(asm_.feed(QByteArray("\x01\x77\x20zz", 5) + a.left(50), &ends).isEmpty());
    auto got = asm_.feed(a.mid(50) + broken.left(80), &ends);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], a);
    // Each end is an offset within the bytes of that one feed call: a finishes at its byte 56 of
    // the second feed when a is 106 bytes long.
    EXPECT_EQ(ends, QList<qsizetype>{a.size() - 50});
    ends.clear();
    // ends is not cleared again because this feed completes no frame and adds nothing.
    got = asm_.feed(broken.mid(80) + b.left(3), &ends);
    EXPECT_TRUE(got.isEmpty());
    got = asm_.feed(b.mid(3) + a, &ends);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], b);
    EXPECT_EQ(got[1], a);
    // b ends where its remaining bytes end in the fourth feed, and a directly after.
    EXPECT_EQ(ends, (QList<qsizetype>{b.size() - 3, b.size() - 3 + a.size()}));
    EXPECT_EQ(asm_.discarded(), 5 + broken.size());
}

// ---- idle and off --------------------------------------------------------------------------

TEST(SimIdle, OutputsDecayAndTheNextRunStartsAfresh) {
    // After 60 running samples, polls marked not running let the outputs fall.
    Instrument sim(allChannels("fresh"));
    runSamples(sim, 60);
    double last = 1e9;
    for (double wall : {100.0, 100.5, 101.0, 102.0}) {
        // Channel index 3 must read strictly lower at each later wall time.
        const Reading r = consoleReading(answerOf(sim, frame(pollInput(61, false)), wall), 3);
        EXPECT_LT(r.v, last) << wall;
        last = r.v;
    }
    // Five wall seconds after stopping, every channel is below 0.5 V and 0.001 mA.
    const QByteArray later = answerOf(sim, frame(pollInput(61, false)), 105.0);
    for (int c = 0; c < kChannels; ++c) {
        EXPECT_LT(consoleReading(later, c).v, 0.5);
        EXPECT_LT(consoleReading(later, c).i, 0.001);
    }
    // With a sample-index clock a restart integrates again up to n, which an unbroken run also
    // reaches; on the wall clock a new run visibly starts from a discharged sample.
    Config config = allChannels("fresh");
    config.clock = ClockMode::WallTime;
    config.wallScale = 10.0;
    Instrument wall(config);
    // n stays 2 throughout, yet by wall 4.0 the run is at model second 40 and above 450 V, because
    // the wall clock ignores the sample index.
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0}) answerOf(wall, frame(pollInput(2)), t);
    EXPECT_GT(consoleReading(answerOf(wall, frame(pollInput(2)), 4.0), 0).v, 450.0);
    // A poll marked not running ends the run; the running poll at 5.0 starts a new one from a
    // discharged foil, below 1 V.
    answerOf(wall, frame(pollInput(2, false)), 4.1);
    EXPECT_LT(consoleReading(answerOf(wall, frame(pollInput(2)), 5.0), 0).v, 1.0);
    // Half a wall second into the new run is model second 5, which must match sample 5 of a
    // sample-clocked run.
    const Reading restarted = consoleReading(answerOf(wall, frame(pollInput(2)), 5.5), 0);
    Instrument sample(allChannels("fresh"));
    EXPECT_NEAR(restarted.v, runSamples(sample, 5)[5][0].v, 1.0);
}

// Channels 0 and 3 get zero set points on every poll while the others charge normally.
TEST(SimIdle, ChannelWithZeroSetPointsReadsNothing) {
    Instrument sim(allChannels("fresh"));
    for (int n = 0; n <= 40; ++n) {
        PollInput in = pollInput(n);
        for (int c : {0, 3}) {
            in.fields[c].formationVoltage = QStringLiteral("0");
            in.fields[c].testCurrent = QStringLiteral("0");
        }
        const QByteArray r = answerOf(sim, frame(in), n);
        for (int c : {0, 3}) {
            // Exact equality holds because `consoleReading` clamps the small negative offset to 0.
            EXPECT_EQ(consoleReading(r, c).v, 0.0);  // not merely within a word of it
            EXPECT_EQ(consoleReading(r, c).i, 0.0);
        }
        // Channel 1 still charges past 400 V by sample 40, so zeroing two channels leaves the
        // others alone.
        if (n == 40) { EXPECT_GT(consoleReading(r, 1).v, 400.0); }
    }
}

// ---- leakage and electrolyte ----------------------------------------------------------------

TEST(SimLeakage, CurrentDecaysToTheClassOfTheFoil) {
    struct Case {
        const char* preset;
        double lo, hi;  // mA after 120 s
    };
    const Case cases[] = {{"leak-good", 0.005, 0.03}, {"leak-bad", 0.06, 0.5}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.preset);
        Instrument sim(allChannels(tc.preset));
        const auto s = runSamples(sim, 120, TestKind::Leakage);
        for (int c = 0; c < kChannels; ++c) {
            // At sample 1 the foil charges in the 2 mA current limit, still below 95 V; by sample
            // 10 it sits at the 100 V leakage voltage.
            EXPECT_NEAR(s[1][c].i, 2.0, 0.05);  // charging in the current limit
            EXPECT_LT(s[1][c].v, 95.0);
            EXPECT_NEAR(s[10][c].v, 100.0, 0.5);
            EXPECT_GT(s[120][c].i, tc.lo);
            EXPECT_LT(s[120][c].i, tc.hi);
            // At 120 s the current lies in the preset's class and is lower than at 30 s, so it is
            // still decaying.
            EXPECT_LT(s[120][c].i, s[30][c].i);
        }
    }
}

TEST(SimElectrolyte, SparksDropTheVoltageOnlyNearBreakdown) {
    Instrument sim(allChannels("elec", 3));
    const auto s = runSamples(sim, 1500, TestKind::Electrolyte);
    // A spark is a fall of more than 3 V between consecutive samples. Each must start above 0.9 *
    // 480 = 432 V, and the peak must lie between 456 and 494.4 V.
    const double ub = 480.0;
    for (int c = 0; c < kChannels; ++c) {
        SCOPED_TRACE(c + 1);
        int sparks = 0;
        double peak = 0;
        for (int n = 1; n <= 1500; ++n) {
            const double before = s[n - 1][c].v;
            peak = std::max(peak, s[n][c].v);
            if (before - s[n][c].v > 3.0) {
                EXPECT_GT(before, 0.9 * ub) << n;
                ++sparks;
            }
        }
        EXPECT_GE(sparks, 3);
        EXPECT_GT(peak, 0.95 * ub);
        EXPECT_LT(peak, 1.03 * ub);
        // 50 V at sample 100 is the 0.5 V/s ramp times 100 s.
        EXPECT_NEAR(s[100][c].v, 50.0, 2.0);  // 0.5 V/s at 2 mA
        EXPECT_NEAR(s[100][c].i, 2.0, 0.05);
    }
}

// ---- words ---------------------------------------------------------------------------------

TEST(SimWords, ReadingsRoundTripThroughTheConsoleCorrection) {
    // Channel 0 is corrected and channel 3 is not. The currents straddle the 1 mA threshold above
    // which G and H apply.
    for (int ch : {0, 3}) {  // corrected and uncorrected channel
        const FixedCorrection& k = kFixedCorrections[ch];
        for (double v : {0.0, 0.5, 10.0, 99.9, 100.0, 250.0, 625.0, 1000.0})
            for (double i : {0.0, 0.0004, 0.5, 0.8, 0.999, 1.0, 1.001, 2.0, 10.0}) {
                SCOPED_TRACE(testing::Message() << "ch" << ch + 1 << " " << v << " V " << i << " mA");
                const RawReading raw = encodeReading(ch, v, i);
                QByteArray r(kResponseSize, '\0');
                putWord(r, 16 + 16 * ch, raw.voltWord);
                putWord(r, 18 + 16 * ch, raw.currentWord);
                const Reading back = consoleReading(r, ch);
                // One voltage word step is 0.02 V before correction. The tolerance E/100 is half a
                // step as scaled by E.
                EXPECT_NEAR(back.v, v, k.E / 100.0 + 1e-9);
                // One current word step is 0.0002 mA; the tolerance is half a step, scaled by G
                // where G exceeds 1.
                EXPECT_NEAR(back.i, i, std::max(1.0f, k.G) / 10000.0 + 1e-9);
            }
    }
}

TEST(SimWords, TemperaturesRoundTrip) {
    for (double t : {45.0, 60.0, 83.5, 85.0, 87.5, 90.0, 120.0})
        EXPECT_NEAR(testTemperature(encodeTestTemperature(t)), t, 0.01) << t;
    for (double t : {0.0, 15.0, 25.0, 40.0, 60.0})
        EXPECT_NEAR(chassisTemperature(encodeChassisTemperature(t)), t, 0.01) << t;
}

TEST(SimWords, BathTemperatureWandersAroundItsSetPoint) {
    for (double set : {85.0, 90.0}) {
        Config config;
        config.link.testTemperatureC = set;
        Instrument sim(config);
        double lo = 1e9, hi = -1e9;
        for (int n = 0; n <= 600; n += 5) {
            const auto d = decodeResponse(answerOf(sim, frame(pollInput(n)), n)).value();
            const double t = testTemperature(d.rawTestTemperature);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
            EXPECT_NEAR(chassisTemperature(d.rawChassisTemperature), 25.0, 0.3);
        }
        EXPECT_GT(lo, set - 0.5);
        EXPECT_LT(hi, set + 0.5);
        EXPECT_GT(hi - lo, 0.05);  // it does wander
    }
}

// ---- link faults ---------------------------------------------------------------------------

TEST(SimLinkFaults, AnswersAsTheFaultSays) {
    // handshakeSize and pollSizes give the answer length expected for the handshake and for each
    // successive poll; trailerOk says whether answers pass `checkResponse`.
    struct Case {
        const char* name;
        std::function<void(LinkFaults&)> set;
        int handshakeSize;  // 0: no answer
        std::vector<int> pollSizes;  // one per poll sent, 0: no answer
        bool trailerOk;
    };
    const Case cases[] = {
        {"none", [](LinkFaults&) {}, 106, {106, 106}, true},
        {"silent", [](LinkFaults& f) { f.silent = true; }, 0, {0, 0}, true},
        {"wrong trailer", [](LinkFaults& f) { f.wrongTrailer = true; }, 106, {106}, false},
        {"short", [](LinkFaults& f) { f.shortAnswer = true; }, 106, {100}, false},
        {"long", [](LinkFaults& f) { f.longAnswer = true; }, 107, {107}, true},
        {"stop after 3", [](LinkFaults& f) { f.stopAfterPolls = 3; }, 106, {106, 106, 106, 0, 0}, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        Config config;
        tc.set(config.link);
        Instrument sim(config);
        const auto hs = sim.answer(buildHandshakeFrame(), 0);
        EXPECT_EQ(hs ? hs->size() : 0, tc.handshakeSize);
        if (hs) { EXPECT_TRUE(checkResponse(*hs)); }
        for (std::size_t k = 0; k < tc.pollSizes.size(); ++k) {
            const auto r = sim.answer(frame(pollInput(static_cast<int>(k))), double(k));
            ASSERT_EQ(r ? r->size() : 0, tc.pollSizes[k]) << k;
            if (r) { EXPECT_EQ(checkResponse(*r), tc.trailerOk); }
        }
        // Once polls go unanswered, a later handshake is unanswered too.
        if (tc.pollSizes.back() == 0) { EXPECT_FALSE(sim.answer(buildHandshakeFrame(), 9).has_value()); }
    }
}

// ---- endpoints -----------------------------------------------------------------------------

TEST(SimEndpoint, PtyAnswersOnTheSymlinkAcrossReopen) {
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("ttyVarnot"));
    // The endpoint must replace a symlink left pointing at nothing.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/stale"), link));  // a stale link is replaced
    Instrument sim(Config{});
    auto endpoint = std::make_unique<PtyEndpoint>(sim, link);
    ASSERT_TRUE(endpoint->open()) << endpoint->errorString().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), endpoint->slavePath());

    // Each exchange opens and closes the device anew, so the endpoint must keep answering after a
    // client side closes.
    const auto exchange = [&](const QByteArray& request) {
        const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0);
        // Raw mode keeps the terminal line discipline from altering the binary frames.
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
        EXPECT_EQ(::write(fd, request.constData(), request.size()), request.size());
        QByteArray got;
        processUntil([&] {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
            return got.size() >= kResponseSize;
        });
        ::close(fd);
        return got;
    };
    const QByteArray hs = exchange(buildHandshakeFrame());
    EXPECT_TRUE(isHandshakeReply(hs));
    EXPECT_TRUE(checkResponse(hs));
    const QByteArray poll = exchange(frame(pollInput(3)));
    EXPECT_TRUE(checkResponse(poll));
    EXPECT_FALSE(isHandshakeReply(poll));

    endpoint.reset();
    // Destroying the endpoint removes its symlink.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// The line's time: 10 bits a byte, shortened by the speed; a byte counts only once wholly sent.
TEST(SimLine, TimesOfTheCommandAndTheAnswer) {
    // At 9600 baud a byte takes 10/9600 s, about 1.042 ms, so 110.417 ms is 106 answer bytes.
    const LineTiming real{9600, 1.0};
    EXPECT_NEAR(real.seconds(kCommandFrameSize) * 1000, 111.458, 0.001);
    EXPECT_NEAR(real.seconds(kResponseSize) * 1000, 110.417, 0.001);
    // Speed 10 divides the time for command and answer together by ten.
    EXPECT_NEAR(LineTiming({9600, 10.0}).seconds(kCommandFrameSize + kResponseSize) * 1000, 22.19, 0.01);
    EXPECT_TRUE(LineTiming{}.instant());
    EXPECT_EQ(LineTiming{}.seconds(kResponseSize), 0.0);

    const double byte = real.byteSeconds();
    struct Case {
        double elapsed;
        qint64 sent;
    };
    // Only whole bytes count: negative or zero time sends none, just under one byte-time none,
    // just over one byte-time one, and 105.5 byte-times 105. From 106 byte-times on, the count
    // stays at the full 106-byte answer.
    for (const Case& c : {Case{-1.0, 0}, Case{0.0, 0}, Case{0.999 * byte, 0}, Case{1.001 * byte, 1},
                          Case{105.5 * byte, 105}, Case{106.0 * byte + 1e-9, 106}, Case{1.0, 106}})
        EXPECT_EQ(bytesOnTheWire(real, c.elapsed, kResponseSize), c.sent) << c.elapsed / byte;
    // A default line is instant and delivers the whole answer at once.
    EXPECT_EQ(bytesOnTheWire(LineTiming{}, 0.0, kResponseSize), kResponseSize);
}

// On a pty with the line's time, the answer's last byte arrives no earlier than the command's and
// the answer's line time after the command was written (a lower bound only: a busy machine is
// later, never earlier).
TEST(SimEndpoint, PtyTakesTheLinesTimeForCommandAndAnswer) {
    app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A quarter of the line time at speed 4, the full time at speed 1.
    for (const double speed : {1.0, 4.0}) {
        SCOPED_TRACE(speed);
        const QString link = dir.filePath(QStringLiteral("tty%1").arg(speed));
        Instrument sim(Config{});
        PtyEndpoint endpoint(sim, link);
        const LineTiming line{9600, speed};
        endpoint.setLine(line);
        ASSERT_TRUE(endpoint.open()) << endpoint.errorString().toStdString();
        const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios tio{};
        ::tcgetattr(fd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);

        for (const QByteArray& request : {buildHandshakeFrame(), frame(pollInput(1)), frame(pollInput(2))}) {
            // The timer runs from before the write until the whole answer has arrived, so it spans
            // both frames on the line.
            QElapsedTimer clock;
            clock.start();
            ASSERT_EQ(::write(fd, request.constData(), request.size()), request.size());
            QByteArray got;
            ASSERT_TRUE(processUntil([&] {
                char buf[256];
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) got.append(buf, n);
                return got.size() >= kResponseSize;
            }));
            const double elapsedMs = clock.nsecsElapsed() / 1e6;
            EXPECT_TRUE(checkResponse(got));
            EXPECT_EQ(got.size(), kResponseSize);
            EXPECT_GE(elapsedMs, line.seconds(kCommandFrameSize + kResponseSize) * 1000);
        }
        ::close(fd);
    }
}

TEST(SimEndpoint, TcpDropsTheConnectionAfterTheGivenPolls) {
    app();
    Config config;
    // The connection is closed after the second poll; the handshake does not count as a poll.
    config.link.dropAfterPolls = 2;
    Instrument sim(config);
    TcpEndpoint endpoint(sim);
    // Port 0 lets the system choose a free port, which `port()` then reports.
    ASSERT_TRUE(endpoint.listen(0)) << endpoint.errorString().toStdString();
    ASSERT_NE(endpoint.port(), 0);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), endpoint.port());
    ASSERT_TRUE(processUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    QByteArray got;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    // All four frames go out in one write; the third poll must stay unanswered.
    socket.write(buildHandshakeFrame() + frame(pollInput(1)) + frame(pollInput(2)) + frame(pollInput(3)));
    EXPECT_TRUE(processUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    // Picks up any bytes still buffered when the disconnect was seen.
    got += socket.readAll();
    // Three answers arrived: the handshake and two polls, then the drop.
    ASSERT_EQ(got.size(), 3 * kResponseSize);  // the handshake and two polls, then the drop
    EXPECT_TRUE(isHandshakeReply(got.left(kResponseSize)));
    // The last answer is a poll answer that passes the check.
    EXPECT_TRUE(checkResponse(got.mid(2 * kResponseSize)));
}
