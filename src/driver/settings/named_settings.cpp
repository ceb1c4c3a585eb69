/*
 * Creates settings and request controls as derived lists in the property tree, and swaps the whole
 * set of derived settings when a hierarchy is loaded. A new setting is offered by name and handle
 * to the control template and the request template, so that an integer property can choose it.
 * Handles do not survive a swap, so ReplaceDerivedSettings notes the names first, checks the room,
 * deletes, creates anew and then binds controls and requests again by name. The host reaches the
 * two creating methods through CreateForHost, and a change of a control's mode arrives at
 * DriverRequestControlPropChanged.
 */
#include "driver/settings/named_settings.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "driver/request/request_types.h"
#include "runtime/property/method_bridge.h"
#include "runtime/property/property_builder.h"
#include "runtime/property/scopes.h"
#include "runtime/text.h"

namespace qx {
namespace {

namespace control_entry = request_control_entry;
using enum TImageRequestControlMode;

constexpr DictEntry kControlModes[] = {
    {"Manual", kManual},
    {"Live", kLive},
    {"Counting", kCounting},
    {"Trial", kTrial},
    {"UpdateBufferLayout", kUpdateBufferLayout},
};

// The entry of "ImageProcessing" whose handlers look at the selected camera.
constexpr EntryIndex kCameraDependentEntry = 9;

// The template sits in the hidden list; CreateRequestControl derives the real controls from it or
// from each other. The indices given here are the ones by which the rest of the code finds the
// entries.
CComponentRef CreateControlTemplate(CComponentRef hidden, int resultQueueCount,
                                    CComponentRef modeHandler) {
  const CComponentRef list =
      AddList(hidden, {.name = "ImageRequestCtrl",
                       .level = FeatureLevel::kExpert,
                       .contentText = "Request Control",
                       .doc = "This list contains features to control the overall behaviour of a "
                              "request when it is send to the driver"});
  // A change of the mode runs the handler that shows or hides the "Setting", "ResultQueue" and
  // "RequestToUse" entries beside it.
  AddProperty(list, IntProperty{.index = control_entry::kMode,
                                .name = "Mode",
                                .dictionary = kControlModes,
                                .value = kManual,
                                .level = FeatureLevel::kExpert,
                                .doc = "Defines the mode this request control is operated in",
                                .onChange = modeHandler});
  AddProperty(list, IntProperty{.index = control_entry::kImageCount,
                                .name = "ImageCount",
                                .flags = kSetting | kHidden,
                                .min = 1,
                                .value = 1,
                                .level = FeatureLevel::kGuru,
                                .doc = "An integer property defining the number of images to "
                                       "capture with each request(currently unsupported)"});
  AddProperty(list, IntProperty{.index = control_entry::kSetting,
                                .name = "Setting",
                                .level = FeatureLevel::kExpert,
                                .doc = "An integer property defining which setting will be used "
                                       "for the acquisition"});
  // Queues are counted from zero: with four of them, the values 0 to 3 are allowed.
  AddProperty(list,
              IntProperty{.index = control_entry::kResultQueue,
                          .name = "ResultQueue",
                          .min = 0,
                          .max = resultQueueCount - 1,
                          .value = 0,
                          .level = FeatureLevel::kGuru,
                          .doc = "Defines the result queue a request will be sent to once ready"});
  AddProperty(list,
              IntProperty{.index = control_entry::kRequestToUse,
                          .name = "RequestToUse",
                          .value = -1,
                          .level = FeatureLevel::kExpert,
                          .doc = "An integer property defining which request object shall be used "
                                 "for the next image request. This is an advanced feature that "
                                 "should only be used if needed. A value smaller than 0 will "
                                 "result in an automatic mode. This is the default behaviour and "
                                 "the driver will decide which buffer to use next then"});
  return list;
}

// The request controls that chose a setting themselves, with its name. The others go on following
// the control they were made from.
using SettingChoices = std::vector<std::pair<CComponentRef, std::string>>;

// Call this before WithdrawSettings, which empties the dictionary that belongs to "Setting", and
// before the settings are deleted. It keeps names because the handles will mean other settings
// afterwards.
SettingChoices NoteChoices(CComponentRef controls) {
  SettingChoices choices;
  for (const CComponentRef control : controls.Entries()) {
    const CComponentRef choice = control.Child(control_entry::kSetting);
    if (choice.GetAttr23() == choice) choices.emplace_back(choice, choice.ReadStringFormatted());
  }
  return choices;
}

// "Setting" and "SettingUsed" are integer properties, so a handle is stored in them in this form.
// Comparisons with their values must use the same conversion.
int HandleValue(CComponentRef setting) { return static_cast<int>(setting.Handle()); }

// The settings derived from `parent` in `hierarchy`, at any depth.
std::size_t CountBelow(const HierarchyMap& hierarchy, const std::string& parent) {
  std::size_t count = 0;
  for (const std::string& name : SettingsBasedOn(hierarchy, parent)) {
    // The 1 stands for the setting itself. If A and B are based on Base and C on A, then A adds 2
    // and B adds 1, which makes 3; Base is not counted.
    count += 1 + CountBelow(hierarchy, name);
  }
  return count;
}

}  // namespace

NamedSettings::NamedSettings(const DriverLists& lists, int resultQueueCount,
                             const LogMsgWriter& log)
    : lists_(lists), log_(log) {
  using Self = NamedSettings;
  // The handler method is made first, as an argument, because the "Mode" property of the template
  // takes it when it is added.
  controlTemplate_ = CreateControlTemplate(
      lists.hidden, resultQueueCount,
      AddMethod<&Self::DriverRequestControlPropChanged>(
          lists.callbacks, *this, {.name = "DriverRequestControlPropChangedStub@ii"}));
  // CreateSetting leaves this value alone in a setting made from the template and overwrites it in
  // one made from another setting. Hierarchy reads it back to find each parent.
  AddProperty(lists.settingTemplate,
              StringProperty{.index = setting_entry::kBasedOn,
                             .name = "BasedOn",
                             .flags = kInfo,
                             .value = kBasedOnTemplate,
                             .doc = "Contains the name of the setting this setting has been "
                                    "derived from. If set to 'Default' this is the base setting"});
  AddMethod<&Self::DriverCreateRequestControl>(
      lists.methods, *this,
      {.index = method_entry::kCreateRequestControl, .name = "CreateRequestControl@iss"});
  AddMethod<&Self::DriverCreateSetting>(
      lists.methods, *this, {.index = method_entry::kCreateSetting, .name = "CreateSetting@iss"});
}

// The new list inherits from its source. An empty `basedOn` has a second effect: the control
// template is pointed at the new setting, and so are the controls that follow the template. With a
// name given, only "BasedOn" is written, and the controls stay where they are.
CComponentRef NamedSettings::CreateSetting(const std::string& name,
                                           const std::string& basedOn) const {
  const CComponentRef source =
      basedOn.empty() ? lists_.settingTemplate : lists_.settings.FindChild(basedOn);
  const CComponentRef setting = lists_.settings.CreateDerivedList(source, name);
  if (basedOn.empty()) {
    controlTemplate_.Child(control_entry::kSetting).WriteInt(HandleValue(setting));
  } else {
    setting.Child(setting_entry::kBasedOn).WriteString(basedOn);
  }
  OfferSetting(setting);
  return setting;
}

// Both dictionaries get the same pair of name and handle. A setting missing from one of them could
// not be shown or chosen by name there.
void NamedSettings::OfferSetting(CComponentRef setting) const {
  const std::string name = setting.Name();
  const int value = HandleValue(setting);
  controlTemplate_.Child(control_entry::kSetting).AddDictEntry(name, value);
  SettingUsed().AddDictEntry(name, value);
}

// This empties both dictionaries at once, the kept first setting included, so the caller has to
// offer that one again.
void NamedSettings::WithdrawSettings() const {
  controlTemplate_.Child(control_entry::kSetting).ClearDictionary();
  SettingUsed().ClearDictionary();
}

// This is the entry in the request template, not in a single request; RenewSettingsUsed goes
// through the requests themselves.
CComponentRef NamedSettings::SettingUsed() const {
  return lists_.requestTemplate.Child(request_entry::kInfo).Child(info_entry::kSettingUsed);
}

HierarchyMap NamedSettings::Hierarchy() const {
  HierarchyMap hierarchy;
  for (const CComponentRef setting : lists_.settings.Entries()) {
    // A setting made from the template appears with the parent "Default". For Base that does no
    // harm, since SettingsBasedOn leaves it out by name and the walks start from it.
    hierarchy.emplace(setting.Name(), setting.Child(setting_entry::kBasedOn).ReadString());
  }
  return hierarchy;
}

// The new settings take over the handles of the old ones, in another order: what was chosen by
// handle must be chosen again by name.
void NamedSettings::ReplaceDerivedSettings(const HierarchyMap& hierarchy) {
  // Names have to be noted while the old settings and their dictionary entries still exist.
  const SettingChoices choices = NoteChoices(lists_.requestControls);
  SettingNames replaced;
  for (const CComponentRef setting : lists_.settings.Entries()) {
    // The first setting is neither deleted nor made again, so its handle stays valid and needs no
    // translation.
    if (setting != lists_.baseSetting) replaced.emplace(HandleValue(setting), setting.Name());
  }
  const std::size_t created = CountBelow(hierarchy, kBaseSettingName);
  // The check comes before the first change, so a refusal leaves the old settings in place. With 3
  // derived settings now and 5 in the hierarchy, room for 2 more is needed, and 6 are asked for in
  // all, Base included. If the number does not grow, the deletions make the room.
  if (created > replaced.size()) RequireRoomFor(created - replaced.size(), created + 1);
  // A request that reads the grown count also reads the renewed controls.
  const auto renew = [&] {
    for (const auto& [choice, name] : choices) choice.WriteInt(HandleValue(SettingNamed(name)));
    // The release pairs with the acquire in Replacements(), so the controls must be written before
    // this line and not after it.
    replacements_.fetch_add(1, std::memory_order_release);
    RenewSettingsUsed(replaced);
  };
  WithdrawSettings();
  // Only newly created settings are offered by CreateSetting, so the kept one has to be put back
  // by hand.
  OfferSetting(lists_.baseSetting);
  try {
    // The last first: a setting is made after its base, and one deleted before those derived from
    // it would hand each of them all that it inherits, down to the end of its chain.
    std::vector<CComponentRef> derived;
    // The settings are collected first, so that no list is deleted while the entries are being
    // walked.
    for (const CComponentRef setting : lists_.settings.Entries()) {
      if (setting != lists_.baseSetting) derived.push_back(setting);
    }
    for (auto setting = derived.rbegin(); setting != derived.rend(); ++setting) {
      setting->DeleteList();
    }
    // The first setting was kept, so the walk finds its starting point; each further base is made
    // just before the settings derived from it.
    CreateSettingsFromHierarchy(hierarchy, kBaseSettingName);
  } catch (const Eqx&) {
    // The old settings may be gone by now and the new ones only partly made. Controls and requests
    // are therefore still moved to what exists, by name or to the first setting, before the error
    // goes on to the caller.
    renew();
    throw;
  }
  renew();
}

// Each setting holds many lists, and the tree has room for a fixed number of lists. So much room
// is tried by making as many settings more, which are deleted again.
void NamedSettings::RequireRoomFor(std::size_t more, std::size_t asked) const {
  // The trials stay in the tree until the count is reached or a creation fails, because only
  // settings that exist together show how many fit.
  std::vector<CComponentRef> trials;
  const auto deleteTrials = [&] {
    for (const CComponentRef trial : trials) trial.DeleteList();
  };
  try {
    std::string name = "Room for one more setting";
    while (trials.size() < more) {
      while (lists_.settings.HasChild(name)) name += '~';
      // Each trial takes up its name, so the next one gets one more "~". The same loop avoids a
      // real setting that happens to have this name.
      trials.push_back(lists_.settings.CreateDerivedList(lists_.baseSetting, name));
    }
  } catch (const Eqx& error) {
    // The trials are removed for any error, also for one that is passed on unchanged because it
    // does not concern the number of lists.
    deleteTrials();
    if (error.getErrorCode() != kErrCantAllocateNewList) throw;
    // The vector still counts the trials although their lists are deleted. With 4 settings in the
    // tree and 2 trials made before the failure, 6 is the most it holds.
    const std::size_t room = static_cast<std::size_t>(lists_.settings.EntryCount()) + trials.size();
    throw ECantAllocateNewList(sprintfToString(
        "The tree holds no more settings: it holds %zu at most, with Base, and %zu were asked for",
        room, asked));
  }
  deleteTrials();
}

// Also in the requests that the application holds, which have done with their setting.
void NamedSettings::RenewSettingsUsed(const SettingNames& replaced) const {
  for (const CComponentRef request : lists_.requests.Entries()) {
    const CComponentRef used = request.Child(request_entry::kInfo).Child(info_entry::kSettingUsed);
    // The number found here is an old handle and is translated by way of the name. If 5 was A, and
    // A now has the handle 7, then 5 becomes 7. This must run once for each replacement: in a
    // second pass, 7 could be taken for the old handle of another setting. A request on the first
    // setting is not in the map and stays as it is.
    const auto found = replaced.find(used.ReadInt());
    if (found != replaced.end()) {
      used.WriteInt(HandleValue(SettingNamed(found->second)));
    }
  }
}

CComponentRef NamedSettings::SettingNamed(const std::string& name) const {
  // The name is tested first, so a setting that the new hierarchy lacks leads to the first setting
  // and not to a failed search.
  return lists_.settings.HasChild(name) ? lists_.settings.FindChild(name) : lists_.baseSetting;
}

// The base is made before the settings derived from it, because CreateSetting looks it up by name.
// Names that no chain links to the starting point are not created.
void NamedSettings::CreateSettingsFromHierarchy(const HierarchyMap& hierarchy,
                                                const std::string& parent) const {
  for (const std::string& name : SettingsBasedOn(hierarchy, parent)) {
    CreateSetting(name, parent);
    CreateSettingsFromHierarchy(hierarchy, name);
  }
}

CComponentRef NamedSettings::CreateRequestControl(const std::string& name,
                                                  const std::string& source) const {
  const CComponentRef controls = lists_.requestControls;
  // The new control is placed among the request controls even when its source is the hidden
  // template.
  return controls.CreateDerivedList(source.empty() ? controlTemplate_ : controls.FindChild(source),
                                    name);
}

void NamedSettings::PulseSettingAttr26(CComponentRef setting) const {
  // An empty argument selects the template, from which the settings are derived. If the image
  // processing list or its entry is missing, there are no handlers to run and the call ends
  // quietly.
  const CComponentRef processing =
      (setting.IsValid() ? setting : lists_.settingTemplate).Child(setting_entry::kImageProcessing);
  if (!processing.IsValid()) return;
  const CComponentRef entry = processing.Child(kCameraDependentEntry);
  if (entry.IsValid()) PulseHandlers(entry);
}

int NamedSettings::DriverCreateSetting(std::span<UParam> params) {
  return CreateForHost(&NamedSettings::CreateSetting, params, "qx::DriverCreateSetting",
                       "The name of the source setting must be specified");
}

int NamedSettings::DriverCreateRequestControl(std::span<UParam> params) {
  return CreateForHost(&NamedSettings::CreateRequestControl, params,
                       "qx::DriverCreateRequestControl",
                       "The name of the source request control must be specified");
}

// Both published methods share this path and differ only in the member function and the texts for
// errors. The name and the source are required; a third parameter, where the caller passes one,
// receives the handle of the new list.
int NamedSettings::CreateForHost(Creator create, std::span<UParam> params, const char* function,
                                 const char* missingSourceText) const {
  enum Param { kName, kSource, kOptionalNewList };
  // kSource is 1, so fewer than two parameters are refused before either is read.
  if (params.size() <= kSource) return bridge::ReportParameterCount(log_, params.size(), 2);
  const char* const name = TextOf(params[kName]);
  const char* const source = TextOf(params[kSource]);
  if (!name || !source) {
    return ReportError(
        log_, function, kErrBadParameter,
        sprintfToString("At least one input parameter is invalid(unassigned): %p %p",
                        static_cast<const void*>(name), static_cast<const void*>(source)));
  }
  // Inside the driver an empty source means the template, and for a setting it would also redirect
  // the control template. Callers from outside are therefore refused it.
  if (*source == '\0') return ReportError(log_, function, kErrBadParameter, missingSourceText);
  return ReportingErrors(log_, function, [&] {
    const CComponentRef list = (this->*create)(name, source);
    // With only two parameters the list is still created, but its handle is not handed back.
    if (params.size() > kOptionalNewList) params[kOptionalNewList] = UParam::Handle(list.Handle());
  });
}

// `mode` is the property that changed, and the entries beside it are reached through it, so the
// handler acts on the control that the change belongs to.
int NamedSettings::DriverRequestControlPropChanged(CComponentRef mode) {
  try {
    const auto value = mode.ReadAs<TImageRequestControlMode>();
    // A value outside this range leaves the visibility as it was. The test relies on kManual being
    // the lowest mode and kUpdateBufferLayout the highest.
    if (value < kManual || value > kUpdateBufferLayout) return kNoError;
    const bool usesRequest = value == kManual || value == kTrial;
    // Manual and Trial show all three entries. UpdateBufferLayout shows only "Setting", since it
    // fails the second half of this condition. Live and Counting hide all three.
    mode.EntryAt(control_entry::kSetting).SetHidden(!usesRequest && value != kUpdateBufferLayout);
    mode.EntryAt(control_entry::kResultQueue).SetHidden(!usesRequest);
    mode.EntryAt(control_entry::kRequestToUse).SetHidden(!usesRequest);
    return kNoError;
  } catch (const Eqx& error) {
    return ReportWarning(log_, "qx::CDriver::DriverRequestControlPropChanged", error.getErrorCode(),
                         error.getErrorString());
  }
}

}  // namespace qx
