#pragma once

// The names of the in-process notifications the screens talk through.
namespace halvane::notification {

inline constexpr const char* allowToUsePhotos = "allowToUsePhotos";
inline constexpr const char* allowToUseCamera = "allowToUseCamera";
inline constexpr const char* startTheCamera = "startTheCamera";
inline constexpr const char* showPopupAndReturnAnswer = "showPopupAndReturnAnswer";
inline constexpr const char* sendEmailMessage = "sendEmailMessage";
inline constexpr const char* sendSMSMessage = "sendSMSMessage";
inline constexpr const char* shareSavedImage = "shareSavedImage";
inline constexpr const char* changeTopImage = "changeTopImage";
inline constexpr const char* closingDownCameraAndShowMainViewGraphicsNow = "closingDownCameraAndShowMainViewGraphicsNow";
inline constexpr const char* hideImageWhenEnteringDarkroom = "hideImageWhenEnteringDarkroom";
inline constexpr const char* updateToolbarWithInitialImage = "updateToolbarWithInitialImage";
inline constexpr const char* filmSelectedToUseInCamera = "filmSelectedToUseInCamera";
inline constexpr const char* filmHasChangedFavorite = "filmHasChangedFavorite";
// A custom film came (object: the film) or went (no object); film pickers rebuild.
inline constexpr const char* filmCatalogueHasChanged = "filmCatalogueHasChanged";
inline constexpr const char* showHideDateText = "showHideDateText";
inline constexpr const char* changeCropSize = "changeCropSize";
inline constexpr const char* LayerEngineIsProcessingLayer = "LayerEngineIsProcessingLayer";
inline constexpr const char* newEditorialHasFullData = "newEditorialHasFullData";
inline constexpr const char* showOrHideMainToolbar = "showOrHideMainToolbar";
inline constexpr const char* showNormalStartPage = "showNormalStartPage";
inline constexpr const char* showSettings = "showSettings";
// A short banner for the window's presenter: a ToastMessage (widgets/ToastBarView.h).
inline constexpr const char* showToastMessage = "showToastMessage";
// The darkroom (as object) has saved its picture.
inline constexpr const char* darkroomDidSavePicture = "darkroomDidSavePicture";

} // namespace halvane::notification
