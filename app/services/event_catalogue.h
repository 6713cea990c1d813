/*
 * Fixes the vocabulary of the analytics reports as compile-time texts. A report joins an event
 * name with attribute keys and their values; the nested namespaces hold the values that name a
 * screen, a button or a feature. Several constants carry equal texts in different roles, so pick
 * one by its role and not by its text. The texts end up in collected reports, where a reworded one
 * counts as a new name beside the old. Being inline, each constant is one object however many
 * sources include it.
 */
#pragma once

// Every analytics event the app sends, its attribute keys and the fixed value texts, so all
// screens report the same names. Texts are sent through EventTracker, which turns blanks
// into "_" (except for "screen_view").
namespace sonvelle::events {

// Event names.
inline constexpr const char* kAppLaunched = "App launched";
// Goes out as "Notification_opened". kNotificationOpenedCounterKey holds the same text as a
// separate constant, so rewording the event leaves the stored counter's key alone.
inline constexpr const char* kNotificationOpened = "Notification opened";
inline constexpr const char* kNotificationPermission = "Notification permission";
inline constexpr const char* kScreen = "Screen";
// Needs a screen name beside the button name, because a text such as "back" does not tell where it
// was tapped.
inline constexpr const char* kClicked = "Clicked";
// Works like kClicked, with a text from the feature namespace in place of the button.
inline constexpr const char* kFeatureUsed = "Feature used";
inline constexpr const char* kSaved = "Saved";
// feature::kShared has this same text, but it is a value of kFeatureUsed and not an event.
inline constexpr const char* kShared = "Shared";
inline constexpr const char* kMediaSelected = "Media selected";
inline constexpr const char* kProjectStarted = "Project started";
inline constexpr const char* kMusicImported = "Music imported";
inline constexpr const char* kPickerInformation = "Picker information";
inline constexpr const char* kSearchAd = "Search ad";
inline constexpr const char* kRemoteConfig = "Remote config";
inline constexpr const char* kCrossPromotionClicked = "Cross promotion clicked";
// The exception to the blank rule: a text such as "audio edit" keeps its blank with this event and
// becomes "audio_edit" with the others.
inline constexpr const char* kScreenView = "screen_view";
// The music store names contain no blanks, so they are sent exactly as written here.
inline constexpr const char* kMusicStoreOpened = "MS_OPENED";
inline constexpr const char* kMusicStoreCategoryOpened = "MS_CATEGORY_OPENED";
inline constexpr const char* kMusicStoreMusicPlayed = "MS_MUSIC_PLAYED";
inline constexpr const char* kMusicStoreDownloadStarted = "MS_DOWNLOAD_STARTED";
inline constexpr const char* kMusicStoreDownloadCanceled = "MS_DOWNLOAD_CANCELED";
inline constexpr const char* kMusicStoreDownloadCompleted = "MS_DOWNLOAD_COMPLETED";
// The next name begins with this whole text, so a report has to match it exactly; matching by its
// beginning would count both events.
inline constexpr const char* kNewUserViewedHomeTwice = "NEW_USER_VIEWED_HOME_SCREEN_TWICE";
inline constexpr const char* kNewUserViewedHomeTwiceInFirstLaunch = "NEW_USER_VIEWED_HOME_SCREEN_TWICE_IN_FIRST_LAUNCH";
inline constexpr const char* kNewUserTappedHomeButton = "NEW_USER_TAPPED_HOME_BUTTON";

// Attribute keys.
inline constexpr const char* kKeyName = "NAME";
inline constexpr const char* kKeySource = "source";
// Becomes "screen_name" when its blank is replaced, the same text as kKeyScreenViewName.
inline constexpr const char* kKeyScreenName = "screen name";
inline constexpr const char* kKeyButtonName = "button name";
inline constexpr const char* kKeyFeatureName = "feature name";
inline constexpr const char* kKeyDuration = "duration";
inline constexpr const char* kKeyTotalMusicUsed = "total music used";
inline constexpr const char* kKeySaveCount = "save count";
inline constexpr const char* kKeyShareCount = "share count";
inline constexpr const char* kKeyResolution = "resolution";
// An attribute key; the equal text feature::kFilterUsed is a value, sent under kKeyFeatureName.
inline constexpr const char* kKeyFilterUsed = "filter used";
// Shares its text with feature::kTrimmed, which is a value and not a key.
inline constexpr const char* kKeyTrimmed = "trimmed";
inline constexpr const char* kKeyDestination = "destination";
inline constexpr const char* kKeyMediaType = "media type";
inline constexpr const char* kKeyOrientation = "orientation";
// Shares its text with button::kNew, which names a button.
inline constexpr const char* kKeyNew = "new";
inline constexpr const char* kKeyCategory = "category";
inline constexpr const char* kKeyTotalPhotos = "total photos";
inline constexpr const char* kKeyTotalVideos = "total videos";
inline constexpr const char* kKeyTotalAlbums = "total albums";
inline constexpr const char* kKeyPlacement = "placement";
inline constexpr const char* kKeyApp = "app";
inline constexpr const char* kKeyPermission = "permission";
inline constexpr const char* kKeyLaunchNo = "launch no";
inline constexpr const char* kKeyTotal = "total";
// The underscore is written out, so the key reads the same whether or not blanks are replaced.
inline constexpr const char* kKeyScreenViewName = "screen_name";

// Value texts.
inline constexpr const char* kYes = "yes";
inline constexpr const char* kNo = "no";
inline constexpr const char* kMediaTypeVideo = "video";
inline constexpr const char* kPortrait = "portrait";
inline constexpr const char* kLandscape = "landscape";
inline constexpr const char* kSquare = "square";
// Equal in text to button::kNewProject, and the next one to button::kCreateNew; these two tell a
// source, those name the tapped button.
inline constexpr const char* kSourceNewProject = "new project";
inline constexpr const char* kSourceCreateNew = "create new";
// The same text as button::kFacebook, as the next is the same as button::kInstagram. A destination
// and a tap stay apart by the key they are sent under.
inline constexpr const char* kDestinationFacebook = "facebook";
inline constexpr const char* kDestinationInstagram = "instagram";
inline constexpr const char* kPlacementFeaturedBanner = "featured banner";
inline constexpr const char* kPermissionAllowed = "allowed";
inline constexpr const char* kPermissionDenied = "denied";
// The launch sources start with capitals, except "direct open" at the end of the group; a report
// that compares texts must keep the case.
inline constexpr const char* kLaunchSourceProtocolHandler = "Protocol Handler";
inline constexpr const char* kLaunchSourceAnotherApp = "Another App";
inline constexpr const char* kLaunchSourceLocalNotification = "Local Notification";
inline constexpr const char* kLaunchSourcePushNotification = "Push Notification";
inline constexpr const char* kLaunchSourceAnnotationKey = "Annotation Key";
inline constexpr const char* kLaunchSourceLocationEvent = "Location Event";
inline constexpr const char* kLaunchSourceNewsstand = "Newsstand";
inline constexpr const char* kLaunchSourceDirectOpen = "direct open";
// User-defaults key of the running number of opened notifications.
inline constexpr const char* kNotificationOpenedCounterKey = "Notification opened";

// Screen names ("NAME" of "Screen", and "screen name" of "Clicked" and "Feature used").
namespace screen {
// The screen texts are all lower case, and the same text serves under both kKeyName and
// kKeyScreenName, so one change alters both kinds of report.
inline constexpr const char* kHome = "home";
inline constexpr const char* kPicker = "picker";
inline constexpr const char* kEditing = "editing";
inline constexpr const char* kAudioEdit = "audio edit";
inline constexpr const char* kVideoEdit = "video edit";
inline constexpr const char* kProjectPreview = "project preview";
inline constexpr const char* kTutorial = "tutorial";
// Names the screen; the event for sharing is kShared, with the text "Shared".
inline constexpr const char* kShare = "share";
inline constexpr const char* kMusicStoreCategory = "music store category";
}  // namespace screen

// Button names ("button name" of "Clicked"), by screen.
namespace button {
inline constexpr const char* kMenuButton = "menu button";
inline constexpr const char* kCreateNew = "create new";
inline constexpr const char* kNewProject = "new project";
inline constexpr const char* kBack = "back";
inline constexpr const char* kCamera = "camera";
inline constexpr const char* kAsset = "asset";
inline constexpr const char* kAlbum = "album";
inline constexpr const char* kNew = "new";
inline constexpr const char* kMusic = "music";  // the editor's music button
inline constexpr const char* kSave = "save";
inline constexpr const char* kFullscreen = "fullscreen";
inline constexpr const char* kVideoReel = "video reel";
inline constexpr const char* kAudioReel = "audio reel";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kPlay = "play";
inline constexpr const char* kPause = "pause";
inline constexpr const char* kDone = "done";
inline constexpr const char* kLoop = "loop";
// Names the button only. feature::kFadeInUsed has the text "fade in used", so a tap and a use can
// be counted apart; fade out and loop are split the same way.
inline constexpr const char* kFadeIn = "fade in";
inline constexpr const char* kFadeOut = "fade out";
// Three texts lie close together: "trim" for this button, "trimmed" for the feature and the
// attribute key, and "trim slider changed" for the slider.
inline constexpr const char* kTrim = "trim";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kFilter = "filter";
// Written as one word, so no underscore appears in the report.
inline constexpr const char* kAIEffect = "aieffect";
inline constexpr const char* kCancel = "cancel";
inline constexpr const char* kEdit = "edit";
inline constexpr const char* kSaveToLibrary = "save to library";
// One letter away from feature::kSavedInHD, "saved in HD"; this one names the button.
inline constexpr const char* kSaveInHD = "save in HD";
inline constexpr const char* kInstagram = "instagram";
inline constexpr const char* kFacebook = "facebook";
inline constexpr const char* kClose = "close";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kFinish = "finish";
// Spelled without an apostrophe, and a report has to look for it in that form.
inline constexpr const char* kLetsStart = "lets start";
}  // namespace button

// Feature names ("feature name" of "Feature used"), by screen.
namespace feature {
inline constexpr const char* kSwipeToChange = "swipe to change";  // picker, tutorial
inline constexpr const char* kCameraUsed = "camera used";
inline constexpr const char* kFrontCameraUsed = "front camera used";
inline constexpr const char* kICloudMediaUsed = "iCloud media used";
inline constexpr const char* kFullscreenUsed = "fullscreen used";  // editing
inline constexpr const char* kAudioPositionChanged = "audio position changed";
inline constexpr const char* kVideoReelScrolled = "video reel scrolled";
inline constexpr const char* kRecordUsed = "record used";  // music store category
inline constexpr const char* kMyMusicUsed = "my music used";
inline constexpr const char* kAudioDeleted = "audio deleted";  // audio edit
inline constexpr const char* kAudioPlayed = "audio played";
inline constexpr const char* kVolumeChanged = "volume changed";  // audio edit, video edit
// Used by two screens, so the screen name sent with it is what tells an audio trim from a video
// trim.
inline constexpr const char* kTrimmed = "trimmed";               // audio edit, video edit
inline constexpr const char* kLoopUsed = "loop used";
inline constexpr const char* kFadeInUsed = "fade in used";
inline constexpr const char* kFadeOutUsed = "fade out used";
inline constexpr const char* kTrimSliderChanged = "trim slider changed";  // video edit
inline constexpr const char* kFilterCategoryChanged = "filter category changed";
// Equal to the attribute key kKeyFilterUsed, but sent as the value of kKeyFeatureName.
inline constexpr const char* kFilterUsed = "filter used";
inline constexpr const char* kVideoPlayed = "video played";  // project preview
inline constexpr const char* kTouchToClose = "touch to close";
inline constexpr const char* kProjectDeleted = "project deleted";
inline constexpr const char* kProjectRenamed = "project renamed";
inline constexpr const char* kSavedInHD = "saved in HD";
// Equal to the event name of the same identifier in the enclosing namespace. Inside feature the
// short name kShared means this one and hides the event's.
inline constexpr const char* kShared = "Shared";
inline constexpr const char* kBackToHomeWithTouch = "back to home with touch";  // share
}  // namespace feature

}  // namespace sonvelle::events
