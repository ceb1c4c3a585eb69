/*
 * Combines an input correction, a colour twist and an output correction into a single matrix for
 * the filter. The multiplication is done when a property changes: the handler updates the
 * visibility and writes the product into the resulting rows. Prepare only reads those rows, so a
 * request costs no multiplication. The rows are thus the link between both halves, and any new
 * property that influences the product needs the handler too, or they go stale.
 */
#include "imageproc/steps/colour_twist/colour_twist_step.h"

#include <algorithm>
#include <vector>

#include "imageproc/steps/colour_twist/matrix.h"
#include "runtime/property/walkers.h"
#include "runtime/text.h"

namespace qx {
namespace {

constexpr char kFeatureChanged[] = "qx::CColorTwistFunc::ColorTwistFeatureChanged";

constexpr int kColours = 3;
// The offset stands behind the three weights of a row, in column 3.
constexpr int kOffsetColumn = kColours;

// Each "Rows" is the first of three entries.
enum Entry : EntryIndex {
  kInputEnable,
  kInputMode,
  // Takes the entries 2 to 4, which puts kTwistEnable at 5. In the same way the twist rows are 6
  // to 8, the output rows 11 to 13 and the resulting rows 14 to 16.
  kInputRows,
  kTwistEnable = kInputRows + kColours,
  kTwistRows,
  kOutputEnable = kTwistRows + kColours,
  kOutputMode,
  kOutputRows,
  // Has to stay behind all inputs: the constructor attaches the handler to each entry below it.
  kResultingRows = kOutputRows + kColours,
};

// Describes three consecutive row properties, so that creating, reading, writing and hiding work
// alike for all matrices. Three columns mean weights only, four include the offset. The limit
// applies in both directions.
struct MatrixRows {
  const char* name;
  Entry first;
  int columns;
  double limit;
  ComponentFlags flags;
};

constexpr MatrixRows kInput{"ColorTwistInputCorrectionMatrix", kInputRows, 3, 100, kSetting};
constexpr MatrixRows kTwist{"ColorTwist", kTwistRows, 4, 100, kSetting};
constexpr MatrixRows kOutput{"ColorTwistOutputCorrectionMatrix", kOutputRows, 3, 100, kSetting};
// A product can outgrow its factors: weights of 20 and 20 already give 400, beyond the 100 allowed
// for an input. Hence the wider limit.
constexpr MatrixRows kResulting{"ColorTwistResultingMatrix", kResultingRows, 4, 10000, kInfo};

constexpr TwistMatrix kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

constexpr DictEntry kInputModes[] = {{"User", ColorCorrectionCode::kUser},
                                     {"DeviceSpecific", ColorCorrectionCode::kDeviceSpecific}};

constexpr int kUserOutputMode = 0;
// Refers to the value of the first entry in kColourSpaces, not to a position in the dictionary.
constexpr int kDefaultOutputMode = 1;

// The output modes that follow "User".
constexpr struct {
  // The value offered to the user and its matrix stand together. CreateModes and OutputMatrix both
  // walk this table, so a further colour space needs one new entry here, with a value of its own.
  DictEntry mode;
  TwistMatrix matrix;
} kColourSpaces[] = {
    {{"XYZToAdobeRGB_D50", 1},
     {{{2.0213974, -0.6288806, -0.3515975},
       {-1.0081799, 1.9737207, 0.0344593},
       {0.0295489, -0.1449024, 1.3892953}}}},
    {{"XYZTosRGB_D50", 2},
     {{{3.228027, -1.6654528, -0.5053573},
       {-1.0081799, 1.9737207, 0.0344593},
       {0.0741072, -0.2358725, 1.4474696}}}},
    {{"XYZToWideGamutRGB_D50", 3},
     {{{1.4728701, -0.1853286, -0.2762481},
       {-0.525383, 1.4571944, 0.0681886},
       {0.0351745, -0.0975596, 1.2972735}}}},
    {{"XYZToAdobeRGB_D65", 4},
     {{{2.2421113, -0.6205016, -0.3785906},
       {-1.0645808, 2.0604922, 0.0456425},
       {0.0147698, -0.1300318, 1.115262}}}},
    {{"XYZTosRGB_D65", 5},
     {{{3.5654731, -1.6913141, -0.5485343},
       {-1.0664838, 2.0641755, 0.0457241},
       {0.0612245, -0.2244898, 1.1632653}}}},
};

// ---- The rows of a matrix. `settings` is the list's contents handle or any of its entries. ----

void WriteMatrix(CComponentRef settings, const MatrixRows& rows, const TwistMatrix& matrix) {
  // Cuts each row to the columns its property has. For a correction matrix the offset is dropped.
  for (int r = 0; r < kColours; ++r) {
    settings.EntryAt(rows.first + r).WriteAllDoubles(std::span(matrix[r]).first(rows.columns));
  }
}

TwistMatrix ReadMatrix(CComponentRef settings, const MatrixRows& rows) {
  // Starts from zeros, so a matrix with three columns is returned with offsets of 0.
  TwistMatrix matrix{};
  for (int r = 0; r < kColours; ++r) {
    const CComponentRef row = settings.EntryAt(rows.first + r);
    for (int c = 0; c < rows.columns; ++c) matrix[r][c] = row.ReadDouble(c);
  }
  return matrix;
}

void UpdateRowFlags(CComponentRef settings, const MatrixRows& rows, bool hidden) {
  for (int r = 0; r < kColours; ++r) settings.EntryAt(rows.first + r).SetHidden(hidden);
}

// ---- Creating the properties ----

void CreateMatrixProperties(CComponentRef list, const MatrixRows& rows) {
  for (int r = 0; r < kColours; ++r) {
    // The names count from 0: the twist's rows are "ColorTwistRow0" to "ColorTwistRow2", at the
    // entries 6 to 8.
    AddProperty(list, DoubleProperty{.index = static_cast<EntryIndex>(rows.first + r),
                                     .name = sprintfToString("%sRow%d", rows.name, r),
                                     .flags = rows.flags | kGrowable,
                                     .count = rows.columns,
                                     .format = "%8.5f",
                                     .min = -rows.limit,
                                     .max = rows.limit,
                                     .step = 0.00001});
  }
  // Begins as the identity, so switching a matrix on before its rows are edited changes no
  // colours.
  WriteMatrix(list.Contents(), rows, kIdentity);
}

void CreateSwitchedMatrix(CComponentRef list, Entry enable, const MatrixRows& rows) {
  AddProperty(list, SwitchProperty{.index = enable, .name = std::string(rows.name) + "Enable"});
  CreateMatrixProperties(list, rows);
}

void CreateModes(CComponentRef list) {
  AddProperty(
      list,
      IntProperty{.index = kInputMode,
                  .name = std::string(kInput.name) + "Mode",
                  .dictionary = kInputModes,
                  .value = ColorCorrectionCode::kDeviceSpecific,
                  .doc = "User: A user-defined correction matrix using the properties "
                         "'ColorTwistInputCorrectionMatrixRow0' to "
                         "'ColorTwistInputCorrectionMatrixRow2' will be used\n"
                         "DeviceSpecific: For known sensors the color correction matrix of that "
                         "sensor will be used. For unknown sensors a default matrix will be used\n"
                         "Other: The selected correction matrix will be used"});
  std::vector<DictEntry> outputModes{{"User", kUserOutputMode}};
  for (const auto& space : kColourSpaces) outputModes.push_back(space.mode);
  AddProperty(list, IntProperty{.index = kOutputMode,
                                .name = std::string(kOutput.name) + "Mode",
                                .dictionary = outputModes,
                                .value = kDefaultOutputMode});
}

// ---- Following a change ----

bool IsOn(CComponentRef settings, Entry enable) { return settings.KnownEntry(enable).ReadBool(); }

void UpdateVisibility(CComponentRef settings) {
  // The mode shows while its matrix is enabled, the rows only if the mode is also "User", since
  // they have no effect otherwise. The type of userMode decides how the mode is read: as an
  // enumeration for the input, as an int for the output.
  const auto showCorrection = [&](Entry enable, Entry mode, auto userMode, const MatrixRows& rows) {
    const bool enabled = IsOn(settings, enable);
    const bool isUser = settings.EntryAt(mode).ReadAs<decltype(userMode)>() == userMode;
    settings.EntryAt(mode).SetHidden(!enabled);
    UpdateRowFlags(settings, rows, !enabled || !isUser);
  };
  showCorrection(kInputEnable, kInputMode, ColorCorrectionCode::kUser, kInput);
  // The twist has no mode, so its switch alone decides.
  UpdateRowFlags(settings, kTwist, !IsOn(settings, kTwistEnable));
  showCorrection(kOutputEnable, kOutputMode, kUserOutputMode, kOutput);
}

TwistMatrix OutputMatrix(CComponentRef settings) {
  const int mode = settings.EntryAt(kOutputMode).ReadInt();
  if (mode == kUserOutputMode) return ReadMatrix(settings, kOutput);
  for (const auto& space : kColourSpaces) {
    if (space.mode.value == mode) return space.matrix;
  }
  // Reached only by a value that is neither "User" nor in the table. It counts as no correction.
  return kIdentity;
}

// Of the weights alone; the offsets of the product are 0.
TwistMatrix Product(const TwistMatrix& left, const TwistMatrix& right) {
  // The multiplication works on its own storage type, so the weights are copied in and out. The
  // fourth column is left behind, and ResultingMatrix fills in the offsets afterwards.
  Matrix::Storage a(kColours, kColours), b(kColours, kColours), c(kColours, kColours);
  for (int r = 0; r < kColours; ++r) {
    std::copy_n(left[r].begin(), kColours, a[r]);
    std::copy_n(right[r].begin(), kColours, b[r]);
  }
  Matrix::MultiplyStrassen(kColours, kColours, kColours, a, b, c);
  TwistMatrix product{};
  for (int r = 0; r < kColours; ++r) std::copy_n(c[r], kColours, product[r].begin());
  return product;
}

}  // namespace

CColorTwistFunc::CColorTwistFunc(CDriver& owner) : FilterStep(owner, "ColorTwist") {
  const CComponentRef handler = CreateHandler<&CColorTwistFunc::ColorTwistFeatureChanged>(
      "ColorTwistFeatureChangedHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kColorTwist,
      "Features in this list will allow to apply various color transformation matrices.");
  CreateSwitchedMatrix(list, kInputEnable, kInput);
  CreateSwitchedMatrix(list, kTwistEnable, kTwist);
  CreateSwitchedMatrix(list, kOutputEnable, kOutput);
  CreateMatrixProperties(list, kResulting);
  CreateModes(list);
  // Follows the creation of all properties, so that it reaches each of them.
  SetLevelRecursive(list, FeatureLevel::kGuru);
  // Runs over the entries 0 to 13 and leaves out the resulting rows. The handler writes those
  // itself and must not be called for its own output.
  for (EntryIndex entry = 0; entry < kResultingRows; ++entry) {
    list.Child(entry).AttachHandler(handler);
  }
}

int CColorTwistFunc::Prepare(CProcHead& request) {
  CFltColorTwist& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kColorTwist);
  // With all three switched off the product is the identity, so the filter can stay inactive and
  // no input format is asked for.
  const bool enabled =
      IsOn(settings, kTwistEnable) || IsOn(settings, kInputEnable) || IsOn(settings, kOutputEnable);
  if (enabled) {
    AskForAcceptedFormats(request, filter);
    // Takes the finished product. The input and output modes and the single matrices are not
    // looked at here.
    filter.SetMatrix(ReadMatrix(settings, kResulting));
  }
  Activate(request, filter, enabled);
  return PreparePrevious(request);
}

void CColorTwistFunc::ColorTwistFeatureChanged(CComponentRef changed) {
  LoggingFailure(Log(), kFeatureChanged, [&] {
    UpdateVisibility(changed);
    WriteMatrix(changed, kResulting, ResultingMatrix(changed));
  });
}

// A sensor without a known matrix is left uncorrected.
TwistMatrix CColorTwistFunc::InputMatrix(CComponentRef settings) const {
  using enum ColorCorrectionCode;
  auto code = settings.EntryAt(kInputMode).ReadAs<ColorCorrectionCode>();
  // The device translates its own mode into a concrete code. The tests below see that code, so an
  // answer of kUser leads to the user's rows.
  if (code == kDeviceSpecific) code = Owner().DeviceObject().GetColorCorrectionCode();
  if (code == kUser) return ReadMatrix(settings, kInput);
  // Still this value means that the device gave no concrete code. That is logged, and like any
  // other code without a matrix here it ends in the identity.
  if (code == kDeviceSpecific) {
    Log().writeError("%s: Device specific correction mode detected.\n", kFeatureChanged);
  }
  return kIdentity;
}

// Output x twist x input. The twist's offsets do not pass through the output correction.
TwistMatrix CColorTwistFunc::ResultingMatrix(CComponentRef settings) const {
  // A part that is switched off takes part as the identity, so the product needs no special cases.
  const TwistMatrix output = IsOn(settings, kOutputEnable) ? OutputMatrix(settings) : kIdentity;
  const TwistMatrix twist = IsOn(settings, kTwistEnable) ? ReadMatrix(settings, kTwist) : kIdentity;
  const TwistMatrix input = IsOn(settings, kInputEnable) ? InputMatrix(settings) : kIdentity;
  // The order matters, as matrix products do not commute: the rightmost factor, the input
  // correction, acts on a pixel first.
  TwistMatrix result = Product(Product(output, twist), input);
  // With an output correction that doubles, and a twist that triples and adds 10, the weight
  // becomes 6 but the offset stays 10, not 20.
  for (int r = 0; r < kColours; ++r) result[r][kOffsetColumn] = twist[r][kOffsetColumn];
  return result;
}

}  // namespace qx
