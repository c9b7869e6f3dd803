/*
 * Simulates the instrument end of the link: it decodes a fixed-size command frame into per-channel
 * set points, advances one ChannelModel per channel over model time, and encodes the resulting
 * voltages, currents and two temperatures into a response frame. answer() is the entry point. It
 * applies the configured link faults and decodes the frame. For anything but a handshake it calls
 * advanceRun() and then respond(), and it copies the command's header bytes into the reply. Model
 * time is either the frame's sample index or scaled wall time since the run started. Members
 * shared between calls (running_, step_, lastN_, the idle start and the idle outputs) decide when
 * models are reset and how far they are stepped. Noise and bath wander are keyed by the whole
 * model second, so a given seed reproduces the same answers.
 */
#include "sim/instrument.h"

#include "common/corrections.h"
#include "link/frames.h"
#include "sim/channel_model.h"
#include "sim/random_key.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnot::sim {
namespace {

// Number of leading bytes that answer() copies from the command into the reply.
constexpr int kHeaderSize = 6;
constexpr int kShortAnswerSize = 100;
// respond() writes the extra byte of a long answer at index 106.
constexpr int kLongAnswerSize = 107;
constexpr double kIdleDecayTau = 0.5;  // seconds for the outputs to fall by 1/e once idle

// Channel indices of the non-channel noise sources.
constexpr int kBathKey = 6;
// Channels key their noise by indices 0..kChannels-1, so the bath and the chassis get streams of
// their own.
constexpr int kChassisKey = 7;
// Bath offset in degrees: 0.25·sin(2π·key/900 + phase) + 0.02·gaussian. The bath therefore drifts
// by up to about ±0.25 °C over a 900-second cycle, plus a small jitter each second.
constexpr double kBathWanderC = 0.25;
constexpr double kBathWanderPeriod = 900.0;
constexpr double kBathNoiseC = 0.02;
constexpr double kChassisNoiseC = 0.05;
// How the readings follow the bath: the leakage path is far more temperature-sensitive.
constexpr double kVoltagePerDegree = 2e-4;
// With an offset of +0.25 °C, a running channel's current is scaled by 1.0025 and its voltage by
// 1.00005.
constexpr double kCurrentPerDegree = 1e-2;

// The test temperature conversion T = a·t² + b·t + c with t = raw / 500.
constexpr double kTa = 0.004311044, kTb = 0.12608741, kTc = 44.27236912;
// Chassis word = (301.6766 − T)/0.014938, so a hotter chassis gives a smaller word; 25 °C gives
// (276.6766/0.014938) ≈ 18522.
constexpr double kChassisOffset = 301.6766, kChassisSlope = 0.014938;

// Casting to unsigned makes bytes 0x80..0xFF come out as 128..255 rather than negative values.
std::uint8_t byteAt(const QByteArray& b, int i) { return static_cast<std::uint8_t>(b[i]); }

// Rounds to the nearest 16-bit word and saturates: the !(v > 0) test maps zero, negatives and NaN
// to 0, and 70000 becomes 65535. Halves round away from zero, so 12.5 becomes 13.
std::uint16_t nearestWord(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535) return 65535;
    return static_cast<std::uint16_t>(std::lround(v));
}

}  // namespace

// ---- profiles -------------------------------------------------------------------------------

TvFoil TvFoil::defaults(bool boiled) {
    TvFoil f;
    // A boiled foil differs from the defaults in only these two fields.
    if (boiled) {
        f.v1Fraction = 0.15;
        f.qdCoulomb = 0.12;
    }
    return f;
}

ChannelProfile ChannelProfile::tvFoil(bool boiled) {
    ChannelProfile p;
    p.kind = ProfileKind::TV;
    p.boiled = boiled;
    p.tv = TvFoil::defaults(boiled);
    return p;
}

// Each name here is accepted by preset(), and the order is the order shown in the help text.
QStringList ChannelProfile::presetNames() {
    return {QStringLiteral("fresh"),    QStringLiteral("weak"),     QStringLiteral("boiled"),
            QStringLiteral("leak-good"), QStringLiteral("leak-bad"), QStringLiteral("elec"),
            QStringLiteral("open"),     QStringLiteral("short"),    QStringLiteral("never90")};
}

// Starts from a fresh TV profile, so every preset except "boiled" only overrides fields of it.
// Names match exactly and case-sensitively, and an unknown name yields nullopt.
std::optional<ChannelProfile> ChannelProfile::preset(QStringView name) {
    ChannelProfile p = tvFoil(false);
    if (name == u"fresh") return p;
    if (name == u"weak") {
        p.tv.delta = -0.03;
        return p;
    }
    if (name == u"boiled") return tvFoil(true);
    if (name == u"leak-good") {
        p.kind = ProfileKind::Leakage;
        p.leakage = LeakageParams{0.008, 1.5, 1.0, 0.0, 50.0};
        return p;
    }
    if (name == u"leak-bad") {
        p.kind = ProfileKind::Leakage;
        p.leakage = LeakageParams{0.12, 2.0, 1.0, 30.0, 50.0};
        return p;
    }
    if (name == u"elec") {
        p.kind = ProfileKind::Electrolyte;
        return p;
    }
    // The fault presets keep the fresh TV foil and add only the fault.
    if (name == u"open") p.fault = ChannelFault::OpenCircuit;
    else if (name == u"short") p.fault = ChannelFault::ShortCircuit;
    else if (name == u"never90") p.fault = ChannelFault::NeverReaches90;
    else return std::nullopt;
    return p;
}

// ---- words ----------------------------------------------------------------------------------

RawReading encodeReading(int ch, double volts, double milliamperes) {
    // The console reads I = word/5000, corrects it above 1 mA, then V = (word/50)·E + F − 0.1·I.
    const FixedCorrection& k = kFixedCorrections[ch];
    // Above the threshold the console maps a raw value to G·raw + H, so the requested mA is
    // inverted through that line. The inverse is used only if it also lands above the threshold;
    // otherwise the raw value is the requested one.
    double rawMa = milliamperes;
    if (milliamperes > kCurrentPairThreshold) {
        const double upper = (milliamperes - k.H) / k.G;
        if (upper > kCurrentPairThreshold) rawMa = upper;
    }
    RawReading r;
    // One word step is 1/5000 mA, so 2 mA gives the word 10000.
    r.currentWord = nearestWord(rawMa * 5000.0);
    const double consoleMa = correctMeasuredCurrent(ch, r.currentWord / 5000.0);
    const double correctedVolts = volts + 0.1 * consoleMa;
    const double word = (correctedVolts - k.F) / k.E * 50.0;
    // Nothing on the output reads as 0, not as the word above it.
    r.voltWord = volts > 0 ? nearestWord(word) : nearestWord(std::floor(word));
    return r;
}

// Inverts T = a·t² + b·t + c through its positive root and returns 500·t. For example, 85 °C gives
// t ≈ 83.67 and a word of about 41830. Below the curve's minimum the discriminant is negative and
// the word is 0, and T = c gives t = 0.
std::uint16_t encodeTestTemperature(double celsius) {
    const double disc = kTb * kTb - 4.0 * kTa * (kTc - celsius);
    if (disc < 0) return 0;
    return nearestWord(500.0 * (-kTb + std::sqrt(disc)) / (2.0 * kTa));
}

std::uint16_t encodeChassisTemperature(double celsius) {
    return nearestWord((kChassisOffset - celsius) / kChassisSlope);
}

// Inverts code/60 = A·V + B and clamps at zero, so a code below the offset means a set voltage of
// 0.
double setVoltageFromCode(int ch, int code) {
    const FixedCorrection& k = kFixedCorrections[ch];
    return std::max(0.0, (code / 60.0 - k.B) / k.A);
}

// Inverts code/5000 = C·I + D, clamped at zero in the same way.
double setCurrentFromCode(int ch, int code) {
    const FixedCorrection& k = kFixedCorrections[ch];
    return std::max(0.0, (code / 5000.0 - k.D) / k.C);
}

// ---- commands -------------------------------------------------------------------------------

bool DecodedCommand::channelOn(int ch) const {
    // A channel is on only when the control bit is set and both set points are positive, so a code
    // that clamps to 0 keeps it off.
    return (control[ch] & kControlByte) != 0 && setVoltage[ch] > 0 && setCurrent[ch] > 0;
}

// Frames of any other length are rejected. Byte 6 is the run command, and 0 marks a handshake. The
// sample index n is read from the first channel block only. Each channel block starts kBlockSize
// bytes after the previous one.
std::optional<DecodedCommand> Instrument::decodeCommand(const QByteArray& frame) {
    if (frame.size() != kCommandFrameSize) return std::nullopt;
    DecodedCommand d;
    d.runCommand = byteAt(frame, 6);
    d.handshake = d.runCommand == 0;
    d.n = getWord(frame, kFirstBlock + kOffSampleIndex);
    for (int c = 0; c < kChannels; ++c) {
        const int base = kFirstBlock + kBlockSize * c;
        d.control[c] = byteAt(frame, base + kOffControl);
        d.voltageCode[c] = getWord(frame, base + kOffVoltageCode);
        d.currentCode[c] = getWord(frame, base + kOffCurrentCode);
        d.setVoltage[c] = setVoltageFromCode(c, d.voltageCode[c]);
        d.setCurrent[c] = setCurrentFromCode(c, d.currentCode[c]);
    }
    return d;
}

// Produces one line per frame for --trace: a handshake collapses to a single word, and otherwise
// the run command, n and each channel's control byte and set points are shown.
QString Instrument::describe(const DecodedCommand& d) {
    if (d.handshake) return QStringLiteral("handshake");
    QString s = QStringLiteral("run=%1 n=%2").arg(d.runCommand).arg(d.n);
    for (int c = 0; c < kChannels; ++c)
        s += QStringLiteral(" | ch%1 ctl=%2 %3 V %4 mA")
                 .arg(c + 1)
                 .arg(d.control[c])
                 .arg(d.setVoltage[c], 0, 'f', 2)
                 .arg(d.setCurrent[c], 0, 'f', 4);
    return s;
}

// ---- instrument -----------------------------------------------------------------------------

Instrument::Instrument(const Config& config) : config_(config) {
    // Each model is built from its channel's profile, the shared seed and the channel index.
    for (int c = 0; c < kChannels; ++c)
        models_[c] = std::make_unique<ChannelModel>(config_.channels[c], config_.seed, c);
}

Instrument::~Instrument() = default;

// These are the last outputs computed by advanceRun(), without the noise that respond() adds.
double Instrument::modelVoltage(int ch) const { return outV_[ch]; }
double Instrument::modelCurrent(int ch) const { return outI_[ch]; }

// Returns nothing when the link is silent, when stop-after has been reached or when the frame does
// not decode. The stop-after test comes before decoding, so once it is reached handshakes go
// unanswered too, and --stop-after 0 silences everything.
std::optional<QByteArray> Instrument::answer(const QByteArray& commandFrame, double wallSeconds) {
    const LinkFaults& faults = config_.link;
    if (faults.silent) return std::nullopt;
    if (faults.stopAfterPolls >= 0 && pollsAnswered_ >= faults.stopAfterPolls) return std::nullopt;
    const auto cmd = decodeCommand(commandFrame);
    if (!cmd) return std::nullopt;

    if (!cmd->handshake) advanceRun(*cmd, wallSeconds);
    QByteArray r = respond(*cmd, wallSeconds);
    // The header is copied after respond() has built the frame, so bytes 0..5 always echo the
    // command; byte 6 is left as respond() set it.
    for (int i = 0; i < kHeaderSize; ++i) r[i] = commandFrame[i];
    // Handshake replies are not counted and never receive the trailer or length faults.
    if (cmd->handshake) return r;

    // The count rises before the faults are applied, so with stop-after 3 exactly three polls are
    // answered, faulty or not.
    ++pollsAnswered_;
    if (faults.wrongTrailer) {
        // Writes the two trailer bytes in the opposite order to respond().
        r[104] = static_cast<char>(0xF0);
        r[105] = static_cast<char>(0x0F);
    }
    if (faults.shortAnswer) r.truncate(kShortAnswerSize);
    return r;
}

// On the sample clock a frame's n is its model second. On the wall clock the model second is the
// scaled time since the run started, never negative.
double Instrument::modelSeconds(const DecodedCommand& cmd, double wallSeconds) const {
    if (config_.clock == ClockMode::SampleIndex) return cmd.n;
    return std::max(0.0, (wallSeconds - runStartWall_) * config_.wallScale);
}

// A frame whose run command is not active starts or continues an idle decay of the outputs. An
// active frame (re)starts the run if needed and steps every model that is on up to the current
// model time.
void Instrument::advanceRun(const DecodedCommand& cmd, double wallSeconds) {
    const bool sampleClock = config_.clock == ClockMode::SampleIndex;
    if (cmd.runCommand != kRunCommandActive) {
        // On the first idle frame after a run, the moment and the outputs are captured; later idle
        // frames decay from these stored values rather than compounding.
        if (running_) {
            running_ = false;
            idleStartWall_ = wallSeconds;
            idleFromV_ = outV_;
            idleFromI_ = outI_;
        }
        const double idleSeconds =
            std::max(0.0, wallSeconds - idleStartWall_) * (sampleClock ? 1.0 : config_.wallScale);
        // The outputs fall as exp(−t/0.5): after 1.5 s of idle they are at e⁻³, about 5% of their
        // captured value.
        const double f = std::exp(-idleSeconds / kIdleDecayTau);
        for (int c = 0; c < kChannels; ++c) {
            outV_[c] = idleFromV_[c] * f;
            outI_[c] = idleFromI_[c] * f;
        }
        return;
    }

    // A new run begins when the instrument was not running, or on the sample clock when n goes
    // backwards, which a console starting over does. The step counter and every model start again
    // from zero.
    if (!running_ || (sampleClock && cmd.n < lastN_)) {
        running_ = true;
        runStartWall_ = wallSeconds;
        step_ = 0;
        for (auto& m : models_) m->reset();
    }
    lastN_ = cmd.n;

    // The 1e-9 keeps a product such as 2.9999999999 from flooring one step short. Steps
    // step_..target−1 are then run, so each step index runs once.
    const auto target = static_cast<std::int64_t>(std::floor(modelSeconds(cmd, wallSeconds) * kStepsPerSecond + 1e-9));
    for (int c = 0; c < kChannels; ++c) {
        ChannelModel& m = *models_[c];
        // A switched-off channel is reset and reads zero. step_ still advances for the whole
        // instrument, so a channel switched on mid-run starts at the current step index.
        if (!cmd.channelOn(c)) {
            m.reset();
            outV_[c] = outI_[c] = 0.0;
            continue;
        }
        for (std::int64_t s = step_; s < target; ++s) m.step(s, cmd.setVoltage[c], cmd.setCurrent[c]);
        outV_[c] = m.voltage();
        outI_[c] = m.current();
    }
    // The max keeps step_ from moving back when model time has not advanced.
    step_ = std::max(step_, target);
}

QByteArray Instrument::respond(const DecodedCommand& cmd, double wallSeconds) {
    const LinkFaults& faults = config_.link;
    const bool sampleClock = config_.clock == ClockMode::SampleIndex;
    const std::uint64_t seed = config_.seed;

    // Noise is keyed by the model second, so a second read twice reads the same.
    double keySeconds = 0;
    // While running, the key is the model second. When idle it is n, or the scaled wall time since
    // the epoch of the wall clock rather than since the run start.
    if (running_) keySeconds = modelSeconds(cmd, wallSeconds);
    else keySeconds = sampleClock ? cmd.n : wallSeconds * config_.wallScale;
    // Flooring makes every poll within the same model second draw identical noise and bath offset.
    const auto key = static_cast<std::uint64_t>(std::max(0.0, std::floor(keySeconds)));

    // The phase comes from a fixed draw, so it is constant for a given seed and differs between
    // seeds.
    const double phase = 2.0 * std::numbers::pi * uniformAt(seed, kBathKey, 0, 99);
    const double bathOffset =
        kBathWanderC * std::sin(2.0 * std::numbers::pi * key / kBathWanderPeriod + phase) +
        kBathNoiseC * gaussianAt(seed, kBathKey, key, 0);
    const double bath = faults.testTemperatureC + (faults.steadyTemperature ? 0.0 : bathOffset);
    const double chassis = faults.chassisTemperatureC +
                           (faults.steadyTemperature ? 0.0 : kChassisNoiseC * gaussianAt(seed, kChassisKey, key, 0));

    // The zero-filled frame gets only the fields written below: byte 6, the temperatures at 10 and
    // 26, the per-channel words at 16+16c and 18+16c, and the trailer.
    QByteArray r(faults.longAnswer ? kLongAnswerSize : kResponseSize, '\0');
    r[6] = static_cast<char>(cmd.handshake ? kHandshakeReply : cmd.runCommand);
    putWord(r, 10, encodeTestTemperature(bath));
    putWord(r, 26, encodeChassisTemperature(chassis));

    const Noise& noise = config_.noise;
    for (int c = 0; c < kChannels; ++c) {
        double v = outV_[c];
        double i = outI_[c];
        // Only channels that are on during a run get bath scaling and noise. The sigma is an
        // absolute part plus a part proportional to the value, so a larger reading is noisier.
        if (running_ && !cmd.handshake && cmd.channelOn(c)) {
            v *= 1.0 + kVoltagePerDegree * bathOffset;
            i *= 1.0 + kCurrentPerDegree * bathOffset;
            v += gaussianAt(seed, c, key, 1) * (noise.voltageSigmaV + noise.voltageRelative * v);
            i += gaussianAt(seed, c, key, 2) * (noise.currentSigmaMa + noise.currentRelative * i);
        }
        // Noise can push a reading below zero, so it is clamped before encoding.
        const RawReading raw = encodeReading(c, std::max(v, 0.0), std::max(i, 0.0));
        putWord(r, 16 + 16 * c, raw.voltWord);
        putWord(r, 18 + 16 * c, raw.currentWord);
    }
    r[104] = static_cast<char>(0x0F);
    r[105] = static_cast<char>(0xF0);
    if (faults.longAnswer) r[106] = static_cast<char>(0x86);
    return r;
}

}  // namespace varnot::sim
