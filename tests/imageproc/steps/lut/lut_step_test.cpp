/*
 * Tests the lookup table step as a whole, from the settings to the pixels delivered. Most tests
 * write to the LUT settings and then compare a few mapped samples with values worked out by hand;
 * others look at whole noise images, at the tables in the cache, or at which settings are shown.
 * Tables depend on the setting that a request uses, so several tests work with a second setting
 * derived from Base and check that changes reach the right one and no other.
 */
#include "imageproc/steps/lut/lut_step_test.h"

#include <algorithm>

#include "imageproc/steps/lut/lut_cache.h"
#include "support/test_home.h"

namespace qx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class LutStep : public LutTest {
 protected:
  // Both lists must have the same length, because the count is taken from `inputs` alone.
  void SetPairs(int lut, const std::vector<int>& inputs, const std::vector<int>& outputs) {
    Lut(lut, "ValueCount").Set(static_cast<int>(inputs.size()));
    Lut(lut, "InputValues").SetAll(inputs);
    Lut(lut, "OutputValues").SetAll(outputs);
  }
};

TEST_F(LutStep, EverySampleGoesThroughTheTableOfItsChannel) {
  const struct {
    std::vector<TImageBufferPixelFormat> formats;
    // The table for each sample of a pixel, in the order of memory: 0 is for mono, 1 to 3 are for
    // the colours.
    std::vector<int> luts;
  } cases[] = {
      {{ibpfMono8, ibpfMono10, ibpfMono12, ibpfMono14, ibpfMono16}, {0}},
      {{ibpfRGB888Packed, ibpfRGBx888Packed, ibpfRGB101010Packed, ibpfRGB121212Packed,
        ibpfRGB141414Packed, ibpfRGB161616Packed},
       {3, 2, 1}},
      {{ibpfBGR888Packed, ibpfYUV444Packed, ibpfYUV444_10Packed}, {1, 2, 3}},
      {{ibpfYUV444_UYVPacked, ibpfYUV444_UYV_10Packed}, {2, 1, 3}},
  };
  Operation("LUTMode").Set("Interpolated");
  Operation("LUTMappingSoftware").Set("16To16");
  // Each table lowers its input. Equal colour tables take a route of their own.
  for (const auto& lowering : {std::array{5, 10, 20, 30}, std::array{5, 40, 40, 40}}) {
    for (int lut = 0; lut < 4; ++lut) {
      // The last segment has a slope of 1. With a lowering of 20, input 25 gives 5, and inputs up
      // to 20 give 0.
      SetPairs(lut, {0, lowering[lut], 65535}, {0, 0, 65535 - lowering[lut]});
    }
    for (const auto& [formats, luts] : cases) {
      for (const auto format : formats) {
        const TestImage input = TestImage::Noise(format, 259, 131);
        TestImage expected = input;
        for (int y = 0; y < input.height; ++y) {
          for (int x = 0; x < input.width; ++x) {
            // RGBx888Packed has a fourth sample that goes through no table; `expected` keeps it as
            // a copy of the input.
            for (int i = 0; i < std::ssize(luts); ++i) {
              expected.Set(x, y, i, std::max(input.At(x, y, i) - lowering[luts[i]], 0));
            }
          }
        }
        EXPECT_TRUE(Process(input) == expected) << input.Info().name;
      }
    }
  }
}

TEST_F(LutStep, GammaFollowsEachOfItsSettings) {
  EXPECT_THAT(Mapped({0, 11, 64, 255}), ElementsAre(0, 11, 64, 255));
  Lut(0, "Gamma").Set(2.0);
  EXPECT_THAT(Mapped({0, 11, 64, 255}), ElementsAre(0, 52, 127, 255));
  Lut(0, "GammaMode").Set("LinearStart");
  EXPECT_THAT(Mapped({11}), ElementsAre(50));
  // The settings add up from here on. The curve reaches 127.7 at 64, and the straight start to
  // that point gives 127.7 * 11 / 64 = 21.96, cut to 21.
  Lut(0, "GammaStartThreshold").Set(64);
  EXPECT_THAT(Mapped({11}), ElementsAre(21));
  // An alpha of 0.5 gives 1.5 * 127.7 - 127.5, a little over 64.
  Lut(0, "GammaAlpha").Set(0.5);
  EXPECT_THAT(Mapped({64}), ElementsAre(64));
  Operation("LUTMappingSoftware").Set("12To12");
  // At 12 bits the same curve is taken over 4095: 1.5 * 2895.96 - 2047.5 = 2296.4.
  EXPECT_THAT(Mapped({2048}, ibpfMono12), ElementsAre(2296));
}

TEST_F(LutStep, PairsAreInterpolatedAsChosen) {
  Operation("LUTMode").Set("Interpolated");
  EXPECT_THAT(Mapped({0, 55, 255}), ElementsAre(255, 200, 0)) << "the default pairs invert";

  SetPairs(0, {10, 20, 30, 40}, {10, 40, 90, 160});
  // 26 lies between the pairs (20, 40) and (30, 90). Threshold keeps 40 and Linear gives 40 + 0.6
  // * 50 = 70. The pairs lie on the parabola x * x / 10, so Cubic finds 67.6 and rounds it to 68.
  // 5 and 99 lie outside the pairs and stay.
  const std::pair<const char*, int> at26[] = {{"Threshold", 40}, {"Linear", 70}, {"Cubic", 68}};
  for (const auto& [interpolation, output] : at26) {
    Operation("LUTInterpolationMode").Set(interpolation);
    EXPECT_THAT(Mapped({5, 26, 99}), ElementsAre(5, output, 99)) << interpolation;
  }
}

TEST_F(LutStep, EachPairThatChangesReachesTheNextImage) {
  Operation("LUTMode").Set("Interpolated");
  EXPECT_THAT(Mapped({0, 255}), ElementsAre(255, 0));
  // Moves the second pair from (255, 0) to (55, 0) by a single write, without touching the count.
  // The table used for the image before must not be used again.
  Lut(0, "InputValues").Set(55, 1);
  EXPECT_THAT(Mapped({0, 55}), ElementsAre(255, 0));
  Lut(0, "OutputValues").Set(100, 1);
  EXPECT_THAT(Mapped({55}), ElementsAre(100));
}

TEST_F(LutStep, DirectValuesStartBlackAndReachTheLastInput) {
  Operation("LUTMode").Set("Direct");
  Operation("LUTMappingSoftware").Set("10To10");
  EXPECT_EQ(Lut(3, "DirectValues").Count(), 1024);
  EXPECT_EQ(Lut(3, "DirectValues").Get(kMaxValue), 1023);
  // One entry is written, the last of the 1024; input 500 still finds the 0 that its entry started
  // with.
  Lut(0, "DirectValues").Set(7, 1023);
  EXPECT_THAT(Mapped({500, 1023}, ibpfMono10), ElementsAre(0, 7));
}

TEST_F(LutStep, ValuesWithoutALevelAreLeftOut) {
  Operation("LUTMode").Set("Interpolated");
  // Two pairs are in use, so the third and fourth output have no input and the default inversion
  // stays: 255 - 55 = 200.
  Lut(0, "OutputValues").SetAll({255, 0, 9, 9});
  EXPECT_THAT(Mapped({55}), ElementsAre(200));

  Operation("LUTMode").Set("Direct");
  // A 16 bit sample can pick 65536 entries at most, so the rest of the 70000 is never reached.
  Lut(0, "DirectValues").SetAll(std::vector(70000, 3));
  EXPECT_THAT(Mapped({0, 65535}, ibpfMono16), ElementsAre(3, 3));
}

TEST_F(LutStep, AlternatingSettingsKeepTheirOwnTables) {
  const int derived = Driver().AddSetting("Derived");
  Lut(0, "Gamma").Set(2.0);
  // Written in Derived itself, so that the gamma of 2.0 in Base does not apply there.
  Lut(0, "Gamma", "Derived").Set(1.0);
  Driver().Camera().SetImage(TestImage::Mono(ibpfMono8, 4, 4, [](int, int) { return 64; }));
  const auto captured = [&](int control) {
    const int request = Driver().Capture(control);
    // The pixel is read before Unlock(), after which the request may be used for another image.
    const int value = Driver().ImageOf(request).At(0, 0);
    Driver().Unlock(request);
    return value;
  };
  // The settings take turns, so that a table left over from the other one would show up in the
  // next capture.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(captured(0), 127);
    EXPECT_EQ(captured(derived), 64);
  }
  // Derived has no alpha of its own and takes this one from Base, while its gamma stays at 1.0:
  // 1.1 * 64 - 25.5 = 44.9, cut to 44.
  Lut(0, "GammaAlpha").Set(0.1);  // inherited
  EXPECT_EQ(captured(derived), 44);
}

TEST_F(LutStep, RequestKeepsTheTablesItWasPreparedWith) {
  Driver().Camera().SetImage(TestImage::Mono(ibpfMono8, 4, 4, [](int, int) { return 64; }));
  Driver().Camera().Hold();
  // Both requests are made while the camera holds their images back. When the first image is
  // released gamma is already 1.0, yet it must still be mapped with 2.0, to 127.
  for (const double gamma : {2.0, 1.0}) {
    Lut(0, "Gamma").Set(gamma);
    ASSERT_GE(Driver().Single(), 0);
  }
  for (const int expected : {127, 64}) {
    Driver().Camera().Release();
    EXPECT_EQ(Driver().ImageOf(Driver().Wait()).At(0, 0), expected);
  }
}

TEST_F(LutStep, CacheRebuildsOnlyTheSettingThatChanged) {
  Driver().AddSetting("Derived");
  LutCache cache;
  // Asks the cache with the list that holds LUTEnable in the given setting, so that each setting
  // has its own tables.
  const auto tablesOf = [&](const char* setting) {
    const CComponentRef enable{Operation("LUTEnable", setting).Handle()};
    return cache.TablesOf(enable.Parent().Contents());
  };
  const auto base = tablesOf("Base");
  const auto derived = tablesOf("Derived");
  // The result is compared as a pointer, so equality means that the same tables were handed out
  // and nothing was rebuilt.
  EXPECT_EQ(tablesOf("Base"), base);
  EXPECT_EQ(tablesOf("Derived"), derived);

  Lut(2, "Gamma", "Derived").Set(2.0);
  EXPECT_EQ(tablesOf("Base"), base);
  // Just the table of LUT-2 differs now; the one at index 1 still equals that of Base.
  EXPECT_EQ(tablesOf("Derived")->tables[2].values[64], 127);
  EXPECT_EQ(tablesOf("Derived")->tables[1], base->tables[1]);

  // A derived setting keeps its length, but loses the values that its base no longer has.
  Operation("LUTMode").Set("Direct");
  Operation("LUTMappingSoftware").Set("10To10");
  // Derived needs a mapping of its own, or it would shrink together with Base below.
  Operation("LUTMappingSoftware", "Derived").Set("10To10");
  Lut(0, "DirectValues").Set(7, 1000);
  EXPECT_EQ(tablesOf("Derived")->tables[0].values[1000], 7);
  Operation("LUTMappingSoftware").Set("8To8");
  // Compared with what the setting itself now reads at index 1000, so that the cached table cannot
  // keep the old 7 unnoticed.
  EXPECT_EQ(tablesOf("Derived")->tables[0].values[1000],
            Lut(0, "DirectValues", "Derived").Get(1000));
}

TEST_F(LutStep, EveryChangeHandlerIsMadeInItsPlace) {
  std::vector<std::string> handlers;
  for (const CComponentRef method : Driver().GetCallbackList().Entries()) {
    if (method.Name().starts_with("LUT")) handlers.push_back(method.Name());
  }
  // ElementsAre() also checks the order, so a handler that is registered too early or too late
  // fails as well.
  EXPECT_THAT(handlers,
              ElementsAre("LUTGammaValueHandler@ii", "LUTGammaModeHandler@ii",
                          "LUTInterpolationModeHandler@ii", "LUTInterpolationValuesHandler@ii",
                          "LUTInterpolationValueCountHandler@ii", "LUTOperationsPropHandler@ii"));
}

// These values are on offer only once a device adds them.
TEST_F(LutStep, UnknownModesOnlyLogAndHardwareIdlesTheFilter) {
  // Adds a value to the named setting, chooses it, and expects input 55 to come out unchanged. It
  // returns the result of the step for that image.
  const auto choose = [&](const std::string& name, int value) {
    Find("LUTOperations/" + name).AddDictEntry("Other", value).WriteInt(value);
    EXPECT_THAT(Mapped({55}), ElementsAre(55)) << name;
    return StepResult("LUTOperations");
  };
  EXPECT_EQ(choose("LUTMode", 5), "Applied");
  EXPECT_THAT(Driver().LogText(), HasSubstr("Unsupported LUT mode(5)."));

  // The mode must be a known one again, and one that interpolates, for the next unknown value to
  // matter.
  Operation("LUTMode").Set("Interpolated");
  EXPECT_EQ(choose("LUTInterpolationMode", 7), "Applied");
  EXPECT_THAT(Driver().LogText(), HasSubstr("Unsupported LUT interpolation mode(7)."));

  Operation("LUTInterpolationMode").Set("Linear");
  // With this value the filter does not run at all, so 55 stays because no table is applied, and
  // the hardware mapping comes into view.
  EXPECT_EQ(choose("LUTImplementation", 0), "NotActive");
  EXPECT_FALSE(Operation("LUTMappingHardware").IsHidden());
}

TEST_F(LutStep, OnlyTheEntriesOfTheModeAreShown) {
  // Joins the names of the visible entries in list order, each followed by a blank, so one
  // comparison covers both the choice and the order.
  const auto shownIn = [](host::Component list) {
    std::string names;
    for (const host::Component entry : list.Entries()) {
      if (!entry.IsHidden()) names += entry.Name() + " ";
    }
    return names;
  };
  const host::Component operations = Driver().Setting()["ImageProcessing/LUTOperations"];
  // The same component is read again after each change below; just the visibility of its entries
  // differs.
  const host::Component lut = Operation("LUTs/LUT-3");
  EXPECT_EQ(shownIn(operations), "LUTEnable LUTMode LUTImplementation LUTMappingSoftware LUTs ");
  EXPECT_EQ(shownIn(lut), "Gamma GammaAlpha GammaMode ");
  lut["GammaMode"].Set("LinearStart");
  EXPECT_EQ(shownIn(lut), "Gamma GammaAlpha GammaMode GammaStartThreshold ");
  Operation("LUTMode").Set("Direct");
  EXPECT_EQ(shownIn(lut), "DirectValues FileName Import@i ");
  Operation("LUTMode").Set("Interpolated");
  EXPECT_EQ(shownIn(lut), "ValueCount InputValues OutputValues FileName Import@i ");
  EXPECT_FALSE(Operation("LUTInterpolationMode").IsHidden());
  Operation("LUTEnable").Set("Off");
  EXPECT_EQ(shownIn(operations), "LUTEnable ");
  // The entries inside the list are hidden too, and not merely the list that holds them.
  EXPECT_EQ(shownIn(Operation("LUTs")), "");
}

TEST_F(LutStep, SavedTablesLoadAgainUnderOtherLimits) {
  Operation("LUTMode").Set("Interpolated");
  Operation("LUTMappingSoftware").Set("12To12");
  SetPairs(0, {0, 1000, 4095}, {0, 3000, 4095});
  const std::string file = Home() / "tables.xml";
  Find("LUTOperations").SaveToFile(file, kStoreInFile, StorageScope::kUser);
  // The limits are narrowed before loading, so that 4095 and 3000 from the file do not fit the
  // current range. The load works if the mapping from the file takes effect for the values as
  // well.
  Operation("LUTMappingSoftware").Set("8To8");
  SetPairs(0, {0, 255}, {0, 255});

  Find("LUTOperations").LoadFromFile(file, kStoreInFile, StorageScope::kUser);
  // 500 lies halfway between (0, 0) and (1000, 3000) and gives 1500. The pairs (0, 0) and (255,
  // 255) set in between would have left it at 500.
  EXPECT_THAT(Mapped({500, 4095}, ibpfMono12), ElementsAre(1500, 4095));
}

}  // namespace
}  // namespace qx::test
