// Whole tests from the first sample to the judgement, run by the console's own run control and
// evaluation against the simulated instrument on its sample-index clock, and the judgement rules.
#include "console/console.h"
#include "acquisition/sampling.h"
#include "common/text_number.h"
#include "run/evaluation.h"
#include "support/console_fixture.h"
#include "support/in_process_run.h"
#include "support/scripted_prompter.h"

#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

using namespace varnot;
using varnot::testing::ScriptedPrompter;

// A visit is decided from what the console holds (taken const): point A, the end with its results
// and judgement, the longest test, an electrolyte's lowest voltage, each as a value.
TEST(Evaluation, AVisitIsDecidedAsAValue) {
    struct Case {
        const char* what;
        TestKind kind;
        int n;
        bool firstMark;
        std::map<Field, QString> fields;
        bool ends;
        std::optional<int> pointA;
        std::map<Field, QString> decided;
        QString panel;
    };
    const Case cases[] = {
        {"TV reaches point A", TestKind::TV, 11, false,
         {{Field::FormationVoltage, "100"}, {Field::VrRatio, "90"}, {Field::LiveVoltage, "95"},
          {Field::RiseTime, "0"}, {Field::DelayTime, "5"}},
         false, 10, {{Field::RiseTime, "10"}, {Field::ReadoutTA, "10"}}, QStringLiteral("1路A点：10s-95V")},
        {"TV ends after its delay", TestKind::TV, 16, true,
         {{Field::FormationVoltage, "100"}, {Field::VrRatio, "90"}, {Field::LiveVoltage, "99"},
          {Field::RiseTime, "10"}, {Field::DelayTime, "5"}, {Field::RiseTimeLimit, "20"}},
         true, std::nullopt, {{Field::TvValue, "98.5"}, {Field::TvJudgement, QStringLiteral("不合格")}},
         QStringLiteral("第1路TV测试结束")},
        {"leakage at the last sample the curve holds", TestKind::Leakage, kLastSample + 1, false,
         {{Field::LeakageTestTime, "7000"}, {Field::LiveCurrent, "0.04"}, {Field::LeakageLimit, "0.05"}},
         true, std::nullopt, {{Field::LeakageCurrent, "0.04"}, {Field::LeakageJudgement, QStringLiteral("合格")}},
         QStringLiteral("第1路测试达到最长时间6000秒")},
        {"electrolyte's lowest voltage after its spark", TestKind::Electrolyte, 50, true,
         {{Field::SparkDelay, "100"}, {Field::Spark1Voltage, "400"}, {Field::LiveVoltage, "380"}},
         false, std::nullopt, {{Field::MinVoltage, "380"}}, {}},
    };
    for (const Case& c : cases) {
        ConsoleState s;
        ChannelView v;
        Curves curves;
        s.kind[0] = c.kind;
        s.n = c.n;
        s.chStopped[0] = s.chEnded[0] = false;
        for (const auto& [f, text] : c.fields) s.field(f, 0) = text;
        v.firstMark[0] = v.sparkSeen[0] = c.firstMark;
        v.Vmin[0] = 1000;
        curves.V[0][15] = 98.5f;
        const ChannelVisit visit = evaluateChannel(s, v, curves, 0);
        EXPECT_EQ(visit.ends, c.ends) << c.what;
        EXPECT_EQ(visit.pointA, c.pointA) << c.what;
        std::map<Field, QString> decided(visit.fields.begin(), visit.fields.end());
        for (const auto& [f, text] : c.decided) EXPECT_EQ(decided[f], text) << c.what;
        EXPECT_EQ(visit.statusPanel, c.panel) << c.what;
        EXPECT_EQ(visit.stored.empty(), !c.ends) << c.what;
    }
}

TEST(Judgement, EqualityPasses) {
    struct Case {
        float vf, tv, limit, tr;
        bool pass;
    };
    const Case tv[] = {{200, 199.9f, 150, 45, false}, {200, 200.0f, 150, 45, true}, {200, 210, 150, 150, true},
                       {200, 210, 150, 151, false}};
    for (const Case& c : tv) EXPECT_EQ(tvPasses(c.vf, c.tv, c.limit, c.tr), c.pass) << c.tv << " " << c.tr;
    EXPECT_TRUE(leakagePasses(0.05f, 0.05f));
    EXPECT_FALSE(leakagePasses(0.05f, 0.051f));
    EXPECT_TRUE(electrolytePasses(550, 550));
    EXPECT_FALSE(electrolytePasses(549.9f, 550));
}

namespace {

class WholeTest : public varnot::testing::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        varnot::testing::connectInstrument(*console);
    }
    void set(Field f, const char* text) {
        for (int c = 0; c < kChannels; ++c) console->state().field(f, c) = QString::fromUtf8(text);
    }
    void tvParameters(const char* delay, const char* limit) {
        set(Field::FormationVoltage, "500");
        set(Field::TestCurrent, "2");
        set(Field::VrRatio, "90");
        set(Field::DelayTime, delay);
        set(Field::RiseTimeLimit, limit);
    }
    // Starts the group (Yes at the confirmation, No at the save question) and runs it to its end.
    int run(const std::array<const char*, 3>& profiles, const char* key = "test13", int maxSamples = 7000) {
        sim::Config config;
        config.clock = sim::ClockMode::SampleIndex;
        config.link.steadyTemperature = true;
        for (int c = 0; c < 3; ++c) config.channels[c] = *sim::ChannelProfile::preset(QString::fromUtf8(profiles[c]));
        instrument = std::make_unique<sim::Instrument>(config);
        prompter.answers = {true, false};
        console->startGroup(QString::fromLatin1(key));
        return varnot::testing::runToEnd(*console, *instrument, maxSamples);
    }
    void electrolyteParameters(const char* setVoltage) {
        console->selectKind(0, TestKind::Electrolyte);
        set(Field::ElecSetVoltage, setVoltage);
        set(Field::ElecReference, "450");
    }
    int num(Field f, int ch) const { return field(f, ch).toInt(); }
};

}  // namespace

TEST_F(WholeTest, TvFreshFoilPassesWeakFoilFailsOnItsTvValue) {
    tvParameters("180", "60");
    run({"fresh", "weak", "fresh"});
    EXPECT_FALSE(console->supervising());
    EXPECT_EQ(console->state().n, 0);
    // Fresh foil: rise near 32 s, TV value near 502 V.
    EXPECT_NEAR(num(Field::RiseTime, 0), 32, 2);
    EXPECT_NEAR(field(Field::TvValue, 0).toDouble(), 502, 4);
    EXPECT_EQ(field(Field::TvJudgement, 0), u"合格");
    EXPECT_EQ(field(Field::ReadoutTA, 0), field(Field::RiseTime, 0));
    EXPECT_EQ(field(Field::ReadoutVT, 0), field(Field::TvValue, 0));
    EXPECT_EQ(console->state().statusPanels[0], u"第1路TV测试结束");
    // The TV value is the voltage of the last sample, stored exactly as shown, taken at the first
    // visit after Tr + delay.
    const int tr = num(Field::RiseTime, 0);
    EXPECT_EQ(field(Field::TvValue, 0), formatNumber(console->curves().V[0][tr + 180], u"0.#"));
    // Weak foil: plateau below the formation voltage.
    EXPECT_LT(field(Field::TvValue, 1).toDouble(), 490);
    EXPECT_EQ(field(Field::TvJudgement, 1), u"不合格");
    // Parameters written back at each channel's end, the coefficients at the end of the run.
    EXPECT_EQ(settings->read(Section::Canshu, u"hcdy(0)"), u"500");
    EXPECT_EQ(settings->read(Section::Canshu, u"Thl(1)"), u"180");
    EXPECT_EQ(settings->read(Section::Canshu, u"Vadjust(5)"), u"1");
    // The channel plot doubled its time axis as the curve grew: 0.03125 at the start, 1 after
    // more than 160 samples, and the store holds it.
    EXPECT_EQ(console->plots().hxfd[0], 1.0f);
    EXPECT_EQ(settings->read(Section::Canshu, u"hxfd(0)"), u"1");
    // The end asked whether to save.
    EXPECT_EQ(prompter.count(QStringLiteral("测试结束，需要保存吗？")), 1);
}

// Zooming the channel plots' time axis brings back what a test marked on them: the points A, B
// and C with their labels, each at its own second on the new scale, and again after zooming back.
TEST_F(WholeTest, ZoomingTheTimeAxisKeepsThePointsMarked) {
    tvParameters("180", "60");
    run({"fresh", "fresh", "fresh"});
    ASSERT_EQ(field(Field::TvJudgement, 0), u"合格");
    const PlotSurface& plot = *console->plots().TV[0];
    const auto labels = [&] {
        std::map<QString, double> out;  // label -> its second
        for (const PlotSurface::Mark& m : plot.marks())
            if (!m.text.isEmpty()) out[m.text] = std::round(m.t1);
        return out;
    };
    // Dark pixels of a mark's dotted line in the columns around second k, above the time axis.
    const auto markedAt = [&](int k) {
        const int x = PlotSurface::px(xChannel(k, console->plots().hxfd[0]));
        int n = 0;
        for (int px = x - 1; px <= x + 1; ++px)
            for (int y = 0; y < PlotSurface::px(3600) - 1; ++y) n += plot.image().pixelColor(px, y) == QColor(Qt::black);
        return n;
    };
    const std::map<QString, double> marked = labels();
    const int a = num(Field::RiseTime, 0), b = num(Field::ReadoutTB, 0), c = console->plots().drawnTo[0];
    ASSERT_GT(c, b);
    EXPECT_EQ(marked.at(QStringLiteral("A点")), a);
    EXPECT_EQ(marked.at(QStringLiteral("B点")), b);
    EXPECT_EQ(marked.at(QStringLiteral("C点")), c);
    for (const bool in : {true, false}) {
        console->zoomChannels(in);
        EXPECT_EQ(labels(), marked) << (in ? "zoomed in" : "zoomed back");
        for (const int k : {a, b, c}) EXPECT_GT(markedAt(k), 2) << "no mark at " << k << " s";
    }

    // The combined plots keep theirs too: on the group plot point A's tick and label and the end's
    // dotted line, on the all-channel plot point A's tick, each in its channel's lane.
    const auto seconds = [](const PlotSurface& p) {
        std::multiset<double> out;
        for (const PlotSurface::Mark& m : p.marks()) out.insert(std::round(m.t1));
        return out;
    };
    const PlotSurface& group = *console->plots().TV16[0];
    const std::multiset<double> groupMarks = seconds(group), allMarks = seconds(*console->plots().TV16[2]);
    ASSERT_GE(groupMarks.count(a), 2u);
    ASSERT_GE(groupMarks.count(c), 1u);
    ASSERT_GE(allMarks.count(a), 1u);
    for (const bool in : {true, false}) {
        console->zoomCombined(in);
        EXPECT_EQ(seconds(group), groupMarks) << (in ? "zoomed in" : "zoomed back");
        EXPECT_EQ(seconds(*console->plots().TV16[2]), allMarks) << (in ? "zoomed in" : "zoomed back");
        // The end's dotted line stands at the end's second on the new scale.
        const int x = PlotSurface::px(xGroup(0, c, console->plots().hxfd16));
        int dark = 0;
        for (int y = 0; y < PlotSurface::px(4000) - 1; ++y) dark += group.image().pixelColor(x, y) == QColor(Qt::black);
        EXPECT_GT(dark, 2) << "no end line at " << c << " s";
    }
}

TEST_F(WholeTest, BoiledFoilFailsOnItsRiseTimeAlone) {
    // A long delay lets the boiled foil reach its plateau, so only the rise time decides.
    tvParameters("240", "100");
    console->state().field(Field::RiseTimeLimit, 1) = QStringLiteral("150");
    run({"boiled", "boiled", "fresh"});
    EXPECT_GT(num(Field::RiseTime, 0), 100);
    EXPECT_GE(field(Field::TvValue, 0).toDouble(), 500);
    EXPECT_EQ(field(Field::TvJudgement, 0), u"不合格");
    EXPECT_EQ(field(Field::TvJudgement, 1), u"合格");  // the same foil under a limit of 150 s
}

TEST_F(WholeTest, LeakageGoodAndBad) {
    console->selectKind(0, TestKind::Leakage);
    set(Field::LeakageVoltage, "100");
    set(Field::LeakageLimit, "0.05");
    set(Field::LeakageTestTime, "120");
    set(Field::TvTestNumber, "L7");
    set(Field::TvOperator, "王工");
    run({"leak-good", "leak-bad", "leak-good"});
    EXPECT_EQ(field(Field::LeakageJudgement, 0), u"合格");
    EXPECT_EQ(field(Field::LeakageJudgement, 1), u"不合格");
    EXPECT_LT(field(Field::LeakageCurrent, 0).toDouble(), 0.05);
    EXPECT_GT(field(Field::LeakageCurrent, 1).toDouble(), 0.05);
    EXPECT_EQ(field(Field::ReadoutTB, 0), u"120");  // the test lasted its 120 s
    EXPECT_EQ(field(Field::ReadoutVT, 1), field(Field::LeakageCurrent, 1));
    EXPECT_EQ(console->state().statusPanels[1], u"第2路漏电流测试结束");
    EXPECT_EQ(settings->read(Section::Canshu, u"Thy(2)"), u"120");
    // The leakage test keeps its test number apart from the TV test's; the operator is in [topic].
    EXPECT_EQ(settings->read(Section::Canshu, u"LDLcsbh(2)"), u"L7");
    EXPECT_NE(settings->read(Section::Canshu, u"TVcsbh(2)"), u"L7");
    EXPECT_EQ(settings->read(Section::Topic, u"LBUSER(2)"), u"王工");
}

TEST_F(WholeTest, ElectrolyteRecordsThreeSparksAndEndsAfterTheSparkDelay) {
    electrolyteParameters("600");
    set(Field::SparkDelay, "120");
    set(Field::SparkCorrection, "3.0");
    set(Field::ElecTestNumber, "E1");
    run({"elec", "elec", "elec"}, "test16");
    const ChannelView& v = console->view();
    EXPECT_EQ(v.sparkCount[0], 0);  // cleared at the end of the run
    const int t1 = num(Field::Spark1Time, 0), t2 = num(Field::Spark2Time, 0), t3 = num(Field::Spark3Time, 0);
    EXPECT_GT(t1, 500);
    EXPECT_GT(t2, t1);
    EXPECT_GT(t3, t2);
    // The test ends at the first visit after first spark + delay: the last stored sample.
    EXPECT_EQ(console->curves().V[0][t1 + 120 + 1], 0.0f);
    EXPECT_GT(console->curves().V[0][t1 + 120], 0.0f);
    // Each recorded spark is a fall of more than 3 V within one second; a later fall (a fourth
    // spark) recorded nothing.
    for (int t : {t1, t2, t3}) EXPECT_GT(console->curves().V[0][t - 1] - 3.0f, console->curves().V[0][t]) << t;
    int fallsAfterThird = 0;
    for (int k = t3 + 1; k <= t1 + 120; ++k)
        fallsAfterThird += console->curves().V[0][k - 1] - 3.0 > console->curves().V[0][k];
    EXPECT_GT(fallsAfterThird, 0) << "the profile should spark more than three times";
    EXPECT_EQ(field(Field::Spark1Voltage, 0), voltageText(console->curves().V[0][t1]));
    EXPECT_EQ(field(Field::ElecJudgement, 0), u"合格");
    EXPECT_LE(field(Field::MinVoltage, 0).toDouble(), field(Field::Spark1Voltage, 0).toDouble());
    EXPECT_GE(field(Field::MaxVoltage, 0).toDouble(), field(Field::Spark1Voltage, 0).toDouble());
    EXPECT_EQ(console->state().statusPanels[0], u"第1路电解液测试结束");
    EXPECT_EQ(settings->read(Section::Canshu, u"DJYcsbh(0)"), u"E1");
}

TEST_F(WholeTest, AChannelThatReachesTheLastSampleEndsThere) {
    // An electrolyte that never sparks under a 400 V limit: the test would run until stopped.
    electrolyteParameters("400");
    const int samples = run({"elec", "elec", "elec"}, "test16");
    EXPECT_FALSE(console->supervising());
    EXPECT_EQ(samples, kLastSample);  // the visit after sample 6000 ends the channel
    EXPECT_GT(console->curves().V[0][kLastSample], 0.0f);
    EXPECT_EQ(console->view().sparkSeen[0], false);
    EXPECT_EQ(field(Field::ElecJudgement, 0), u"不合格");
    EXPECT_EQ(console->state().statusPanels[0], u"第1路测试达到最长时间6000秒");
    EXPECT_EQ(console->plots().hxfd[0], 32.0f);
}
