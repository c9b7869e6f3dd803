/*
 * Checks and restores the operator's address, port and temperature-window texts, and gives range
 * hints and frame placement. Typed text passes through acceptedOperatorText, which keeps the
 * current text when the new one fails its check. restoreOperatorFields applies the same checks to
 * stored settings.
 */
#include "console/console_fields.h"

#include "common/text_number.h"
#include "settings/field_catalogue.h"
#include "settings/settings_store.h"
#include "ui_text/ui_text.h"

#include <algorithm>
#include <optional>

namespace varnot {
namespace {

const OperatorFieldSpec kSpecs[] = {
    {"Text41", "IP", "ipaddress"},
    {"Text42", "端口", "tcpport"},
    {"Text44", "设置温度：", "templow"},
    {"Text45", "～", "temphigh"},
};

// Trims first and accepts only 1 to 65535, so "80 " gives 80 while "0" or "abc" give nothing.
std::optional<int> portNumber(const QString& text) {
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    if (!ok || p < 1 || p > 65535) return std::nullopt;
    return p;
}

// Fails if either text is not a number; equal bounds hold, so "20" and "20" pass but "30" and "20"
// fail.
bool windowHolds(const QString& low, const QString& high) {
    const auto lo = toSingle(low), hi = toSingle(high);
    return lo && hi && !(*lo > *hi);
}

// The fields with a range hint.
const Field kHinted[] = {Field::FormationVoltage, Field::TestCurrent, Field::LeakageVoltage, Field::ElecCurrent,
                         Field::ElecSetVoltage};

}  // namespace

// kSpecs is indexed by the OperatorField value, so its rows must stay in the enum's order.
const OperatorFieldSpec& operatorFieldSpec(OperatorField f) { return kSpecs[static_cast<int>(f)]; }

QString& operatorText(ConsoleState& s, OperatorField f) {
    switch (f) {
        case OperatorField::IpAddress: return s.ipAddress;
        case OperatorField::TcpPort: return s.tcpPort;
        case OperatorField::TempLow: return s.tempLow;
        // Breaking out lets any value the cases miss also land on tempHigh.
        case OperatorField::TempHigh: break;
    }
    return s.tempHigh;
}

const QString& operatorText(const ConsoleState& s, OperatorField f) {
    return operatorText(const_cast<ConsoleState&>(s), f);
}

// Each temperature bound is checked against the other's current text, and a valid port comes back
// renumbered, so " 0502" becomes "502".
QString acceptedOperatorText(const ConsoleState& s, OperatorField f, const QString& typed) {
    const QString before = operatorText(s, f);
    const QString t = typed.trimmed();
    switch (f) {
        case OperatorField::IpAddress:
            return t.isEmpty() ? before : t;
        case OperatorField::TcpPort:
            if (const auto p = portNumber(t)) return QString::number(*p);
            return before;
        case OperatorField::TempLow:
            return windowHolds(t, s.tempHigh) ? t : before;
        case OperatorField::TempHigh:
            return windowHolds(s.tempLow, t) ? t : before;
    }
    return before;
}

// The IP and port keep their current text when the stored one fails. Both temperature bounds fall
// back together to a fresh ConsoleState's, so a half-valid window never stays.
void restoreOperatorFields(ConsoleState& s, const SettingsStore& settings) {
    const auto stored = [&](OperatorField f) { return settings.text(operatorFieldSpec(f).settingsKey).trimmed(); };
    const ConsoleState first;
    if (const QString ip = stored(OperatorField::IpAddress); !ip.isEmpty()) s.ipAddress = ip;
    if (const auto p = portNumber(stored(OperatorField::TcpPort))) s.tcpPort = QString::number(*p);
    const QString low = stored(OperatorField::TempLow), high = stored(OperatorField::TempHigh);
    if (windowHolds(low, high)) {
        s.tempLow = low;
        s.tempHigh = high;
    } else {
        s.tempLow = first.tempLow;
        s.tempHigh = first.tempHigh;
    }
}

// Fields outside kHinted get an empty string, and the unit "mA" picks the current wording over the
// voltage one.
QString rangeHint(Field f) {
    if (std::find(std::begin(kHinted), std::end(kHinted), f) == std::end(kHinted)) return {};
    const FieldSpec& spec = fieldSpec(f);
    const bool current = QString::fromUtf8(spec.unit) == u"mA";
    return uiText(current ? QStringLiteral("电流范围%1～%2mA") : QStringLiteral("电压范围%1～%2"))
        .arg(QString::number(spec.low), QString::number(spec.high));
}

// A frame larger than the screen is pinned to the screen's top-left instead of going past it.
QPoint centredTopLeft(const QRect& screen, const QSize& frame) {
    const int x = screen.x() + std::max(0, (screen.width() - frame.width()) / 2);
    const int y = screen.y() + std::max(0, (screen.height() - frame.height()) / 2);
    return {x, y};
}

}  // namespace varnot
