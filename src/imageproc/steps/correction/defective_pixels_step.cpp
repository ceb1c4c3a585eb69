/*
 * Keeps one list of defective pixels, defects_, and mirrors it into the entries of the settings.
 * Update gathers the list from the stored entries, the calibration record and the device; later
 * the filter works on it in Execute, which then brings the entries of the frame's setting up to
 * date. PublishDefectList does the copying, and its writes come back through
 * DefectivePixelsPropHandler, which keeps the count and both coordinate arrays at one length. A
 * calibration is asked for through "Mode" and lasts for one request, as Prepare switches the mode
 * on at once.
 */
#include "imageproc/steps/correction/defective_pixels_step.h"

#include <limits>

#include "filters/correction/records/calibration_data.h"
#include "runtime/text.h"

namespace qx {
namespace {

using enum DefectivePixelMode;

// Positions in the step's list. The handler tells by them which entry was edited.
enum Entry : EntryIndex {
  kMode,
  kLeakyLimit,
  kColdDeviation,
  kFound,
  kOffsetX,
  kOffsetY,
  kReadFromDevice,
  kWriteToDevice,
};

constexpr FeatureLevel kLevel = FeatureLevel::kExpert;

constexpr DictEntry kModes[] = {{"Off", kOff},
                                {"Replace 3x1 average", kReplace3x1Average},
                                {"Replace 3x3 median", kReplace3x3Median},
                                {"Reset Calibration Data", kResetCalibrationData},
                                {"Calibrate leaky pixel", kCalibrateLeakyPixel},
                                {"Calibrate cold pixel", kCalibrateColdPixel}};

void AddSettings(CComponentRef list, CComponentRef handler) {
  AddProperty(
      list, IntProperty{.index = kMode,
                        .name = "Mode",
                        .dictionary = kModes,
                        .value = kOff,
                        .level = kLevel,
                        .doc = "Controls the operation mode this filter is currently operating in",
                        .onChange = handler});
  AddProperty(
      list,
      IntProperty{.index = kLeakyLimit,
                  .name = "LeakyPixelDeviation_ADCLimit",
                  .min = 0,
                  .max = 255,
                  .value = 50,
                  .level = kLevel,
                  .doc = "When this filter is calibrated each pixel producing a grey value higher "
                         "than the average grey value plus the value of this property will be "
                         "considered as a leaky pixel and therefore will be replaced by a value "
                         "depending on the operation mode of the filter"});
  AddProperty(
      list,
      IntProperty{.index = kColdDeviation,
                  .name = "ColdPixelDeviation_pc",
                  .format = "%d %%",
                  .min = 0,
                  .max = 100,
                  .value = 15,
                  .level = kLevel,
                  .doc = "If this filter is active every pixel that during the calibration "
                         "produces a grey value which is lower than the average grey value of the "
                         "image minus the allowed deviation in per cent will be considered as a "
                         "cold pixel and therefore will be replaced by a value depending on the "
                         "operation mode of the filter"});
}

void AddResults(CComponentRef list, CComponentRef handler) {
  const auto add = [&](IntProperty property, const char* subject) {
    const std::string doc = sprintfToString(
        "The %s defective pixels that have been detected during the last calibration run(this "
        "filter supports the detection of up to %zu pixels)",
        subject, DefectList::kCapacity);
    property.format = "%d";
    property.min = 0;
    property.max = std::numeric_limits<int>::max();
    property.level = kLevel;
    property.doc = doc;
    AddProperty(list, property);
  };
  // Both arrays start with no elements and grow with the list. They carry the handler because a
  // change to one has to resize the other.
  const auto offsets = [&](Entry index, std::string_view name) {
    return IntProperty{.index = index,
                       .name = name,
                       .flags = kReadWrite | kGrowable,
                       .count = 0,
                       .onChange = handler};
  };
  // Has no handler of its own, so the handler can write the count without being called again for
  // it.
  add({.index = kFound, .name = "DefectivePixelsFound", .flags = kInfo, .value = 0}, "amount of");
  add(offsets(kOffsetX, "DefectivePixelOffsetX"), "X-offset of the");
  add(offsets(kOffsetY, "DefectivePixelOffsetY"), "Y-offset of the");
}

DefectivePixelMode ModeOf(CComponentRef entry) {
  return entry.KnownEntry(kMode).ReadAs<DefectivePixelMode>();
}

void SwitchTo(DefectivePixelMode mode, CComponentRef entry) {
  entry.EntryAt(kMode).WriteInt(static_cast<int>(mode));
}

DefectCoordinates PublishedCoordinates(CComponentRef entry) {
  return {entry.EntryAt(kOffsetX).ReadAllInts(), entry.EntryAt(kOffsetY).ReadAllInts()};
}

}  // namespace

CDefectivePixelsFunc::CDefectivePixelsFunc(CDriver& owner)
    : FilterStep(owner, "DefectivePixelsFilter", defects_) {
  const CComponentRef handler = CreateHandler<&CDefectivePixelsFunc::DefectivePixelsPropHandler>(
      "DefectivePixelsPropHandler@ii");
  const CComponentRef list = CreateStepList(
      processing_entry::kDefectivePixels,
      "Features of this filter will allow to compensate defective pixels on the image sensor. "
      "Supported pixel input formats: Mono8, Mono10, Mono12, Mono14 and Mono16(Bayer and Mono)");
  list.SetAttr45(kLevel);
  AddSettings(list, handler);
  AddResults(list, handler);
  AddDeviceMethods(list);
}

void CDefectivePixelsFunc::AddDeviceMethods(CComponentRef list) {
  // Without storage on the device the methods are hidden but still added, so the entry that Update
  // passes to ReadFromDevice exists either way.
  const ComponentFlags flags =
      Owner().DeviceObject().HasDefectivePixelStorage() ? kReadWrite : kReadWrite | kHidden;
  AddMethod<&CDefectivePixelsFunc::ReadFromDevice>(
      list, *this,
      {.index = kReadFromDevice,
       .name = "DefectivePixelReadFromDevice@i",
       .flags = flags,
       .doc = "Calling this function will read defective pixel data from the device if data can be "
              "found there in a compatible format and will merge it with the data already "
              "collected"})
      .SetAttr45(kLevel);
  AddMethod<&CDefectivePixelsFunc::WriteToDevice>(
      list, *this,
      {.index = kWriteToDevice,
       .name = "DefectivePixelWriteToDevice@i",
       .flags = flags,
       .doc = "Calling this function will write the current defective pixel data to the device if "
              "a compatible interface can be found there"})
      .SetAttr45(kLevel);
}

int CDefectivePixelsFunc::Prepare(CProcHead& request) {
  CFltDefectivePixel& filter = FilterOf(request);
  const CComponentRef settings = SettingsOf(request, processing_entry::kDefectivePixels);
  // Read once and used to the end: the setting may be switched below, but this request still runs
  // in the mode found here.
  const DefectivePixelMode mode = ModeOf(settings);
  if (mode != kOff) AskForAcceptedFormats(request, filter);
  Activate(request, filter, mode != kOff);
  // A failure leaves before the mode is switched, so a calibration that was asked for stays
  // pending for a later request.
  if (const int result = PreparePrevious(request); result != kNoError) return result;

  filter.SetMode(mode);
  // A layout request must not use up the calibration, so it leaves the setting alone.
  if (IsCalibration(mode) && request.Number() != kLayoutRequestNumber) {
    request.negotiation.mustBeProcessed = true;  // no other frame will calibrate in its place
    filter.SetLimits(settings.KnownEntry(kLeakyLimit).ReadAs<std::uint8_t>(),
                     settings.KnownEntry(kColdDeviation).ReadAs<std::uint8_t>());
    // The filter already has its calibration mode, so this affects later requests only. With
    // "Calibrate leaky pixel" set, this request calibrates and the next one with the same setting
    // replaces defects by the 3x3 median.
    SwitchTo(kReplace3x3Median, settings);
  }
  return kNoError;
}

int CDefectivePixelsFunc::Execute(CProcHead& request) {
  request.timing.processingWatch = {};  // the image-processing time counts from here
  ExecuteFilter(request, FilterOf(request));
  // Comes after the filter, so that defects found in this very frame are shown in its setting.
  RepublishIfChanged(request.ImageProcessing().KnownEntry(processing_entry::kDefectivePixels));
  return ExecuteNext(request);
}

// Every frame puts the defects back over what a user has edited, but nearly every frame finds both
// as they were. The state is taken first, so that an edit in the meantime counts as a change.
void CDefectivePixelsFunc::RepublishIfChanged(CComponentRef list) {
  const Shown now{list.GetAttr15(), defects_.Revision()};
  // Each setting has its own copy of the list and so its own state; a list not seen before starts
  // with a default one.
  Shown& last = shown_[list.Handle()];
  if (now == last) return;

  const CComponentRef entries = list.Contents();
  const DefectCoordinates defects = defects_.Coordinates();
  // The count is compared too, since it is an entry of its own and can differ while the
  // coordinates match.
  if (PublishedCoordinates(entries) == defects &&
      entries.EntryAt(kFound).ReadInt() == std::ssize(defects.x)) {
    last = now;
  } else {
    // The state is not recorded here, because these writes alter the list themselves. The next
    // frame with this setting compares again, finds both equal and records it then.
    PublishDefectList(entries);
  }
}

// The writes run the change handler, so they are made from a copy and not under the list's lock. A
// copy that another thread has outdated meanwhile must not have the last word.
void CDefectivePixelsFunc::PublishDefectList(CComponentRef entry) const {
  std::uint64_t revision;
  do {
    // Read before the copy is taken. If it is 7 here and another thread's change makes it 8 during
    // the writes, the loop runs again with the newer list; read after the copy, it could hide that
    // change.
    revision = defects_.Revision();
    const auto [x, y] = defects_.Coordinates();
    // Resizing X makes the handler give Y the same length, so Y usually has its size before its
    // own turn comes.
    entry.EntryAt(kOffsetX).SetValueCount(x.size()).WriteAllInts(x);
    entry.EntryAt(kOffsetY).SetValueCount(y.size()).WriteAllInts(y);
    entry.EntryAt(kFound).WriteInt(static_cast<int>(x.size()));
  } while (revision != defects_.Revision());
}

void CDefectivePixelsFunc::Update() {
  const CComponentRef entries = Owner()
                                    .Lists()
                                    .baseSetting.Child(setting_entry::kImageProcessing)
                                    .Child(processing_entry::kDefectivePixels)
                                    .Contents();
  CalibrationDataHolder holder{Owner()};
  const CalibrationPayload record =
      LoadCalibrationData(holder, device_specific_entry::kDefectiveFilterParameter);

  // ResetCalibrationData ends by writing a 0 to each coordinate. Merging that would turn the
  // leftover of a reset into a defect at 0, 0.
  const DefectCoordinates leftByReset{.x = {0}, .y = {0}};
  if (const auto stored = PublishedCoordinates(entries); stored != leftByReset) {
    defects_.Merge(stored);
  }
  // The filter is a temporary that works on defects_, so what it takes from the record outlives
  // it.
  CFltDefectivePixel(defects_).SetCalibrationData(record.bytes);
  PublishDefectList(entries);

  // Taken after the stored entries and the record are in, so that growth from here on can only be
  // put down to the device.
  const std::size_t known = defects_.Size();
  ReadFromDevice({entries.EntryAt(kReadFromDevice)});
  // If the list grows from 3 to 5, the device knew defects that were new here, and the filter is
  // switched on for them. That happens only while the mode is at its default, so that a mode
  // chosen by the user stays.
  if (defects_.Size() > known && entries.EntryAt(kMode).IsDefault()) {
    SwitchTo(kReplace3x3Median, entries);
  }
}

int CDefectivePixelsFunc::ReadFromDevice(CalledMethod method) {
  return ReportingFailure(
      Log(), "qx::CDefectivePixelsFunc::ReadFromDevice",
      "%s: ERROR while reading pixel correction data from device(exception: %s(%d))\n",
      [&]() -> int {
        DefectCoordinates read;
        const int result = Owner().DeviceObject().ReadDefectivePixelData(read.x, read.y);
        // The coordinates belong together by position. With 3 x and 2 y values the pairs cannot be
        // formed, so nothing is merged and the list stays as it was.
        if (read.x.size() != read.y.size()) {
          return SetLastError(kErrInvalidArgument,
                              sprintfToString("The device gave %zu x but %zu y coordinates",
                                              read.x.size(), read.y.size()));
        }
        defects_.Merge(read);
        PublishDefectList(method);
        return result;
      });
}

int CDefectivePixelsFunc::WriteToDevice(CalledMethod method) {
  return ReportingFailure(
      Log(), "qx::CDefectivePixelsFunc::WriteToDevice",
      "%s: ERROR while writing pixel correction data to device(exception: %s(%d))\n", [&] {
        // The count decides, not the arrays: after a reset these still hold a 0 each while the
        // count is 0, and the device must then get an empty list instead of a defect at 0, 0.
        const bool any = method.EntryAt(kFound).ReadInt() > 0;
        const auto [x, y] = any ? PublishedCoordinates(method) : DefectCoordinates{};
        return Owner().DeviceObject().WriteDefectivePixelData(x, y);
      });
}

void CDefectivePixelsFunc::ResetCalibrationData(CComponentRef entry) {
  defects_.Clear();
  // Has to come before the list is published. Each of those writes runs the handler, which would
  // find the reset mode still set and start the reset again, without end.
  SwitchTo(kOff, entry);
  PublishDefectList(entry);
  // The count comes last, because writing a coordinate makes the handler set it to the length of
  // that array.
  for (const Entry index : {kOffsetX, kOffsetY, kFound}) entry.EntryAt(index).WriteInt(0);
}

int CDefectivePixelsFunc::DefectivePixelsPropHandler(UParam* component) {
  if (!component) return kInvalidHandle;
  const CComponentRef changed{component->value.As<HComponent>()};
  // The mode is looked up in the list of the changed entry, so a reset shows in the setting in
  // which it was asked for, while the defects are cleared for all settings.
  if (ModeOf(changed) == kResetCalibrationData) ResetCalibrationData(changed);

  // The count and the other coordinate follow the one that was edited.
  if (changed.Index() == kOffsetX || changed.Index() == kOffsetY) {
    const int count = changed.ValueCount();
    changed.EntryAt(kFound).WriteInt(count);
    const CComponentRef other = changed.EntryAt(changed.Index() == kOffsetX ? kOffsetY : kOffsetX);
    // The comparison ends the mutual calls. If X is set to 4 elements, Y is resized to 4, which
    // may call the handler for Y; that call finds X at 4 and stops.
    if (other.ValueCount() != count) other.SetValueCount(count);
  }
  return changed.Handle();
}

}  // namespace qx
