<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="en">
    <context>
        <name>Halvane</name>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="457"/>
            <source>The picture could not be taken. Please try again.</source>
            <translation>Bilden kunde inte tas. Försök igen.</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="527"/>
            <location filename="../src/darkroom/DarkroomSaving.cpp" line="295"/>
            <source>The picture could not be saved.</source>
            <translation>Bilden kunde inte sparas.</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="543"/>
            <source>Picture saved</source>
            <translation>Bilden har sparats</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="546"/>
            <source>In the album “%1”</source>
            <translation>I albumet ”%1”</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="65"/>
            <source>The free image search is switched off: it needs the address of the stock-image service and your own API key from it.</source>
            <translation>Den kostnadsfria bildsökningen är avstängd: den behöver bildbankens adress och din egen API-nyckel därifrån.</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="67"/>
            <source>Add them to ~/.config/halvane/halvane.conf:</source>
            <translation>Lägg till dem i ~/.config/halvane/halvane.conf:</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="69"/>
            <source>or set HALVANE_PIXABAY_HOST and HALVANE_PIXABAY_KEY, then start Halvane again.</source>
            <translation>eller sätt HALVANE_PIXABAY_HOST och HALVANE_PIXABAY_KEY och starta sedan om Halvane.</translation>
        </message>
        <message>
            <location filename="../src/content/EditorialToolbar.cpp" line="78"/>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="69"/>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="90"/>
            <location filename="../src/shell/CameraRollView.cpp" line="541"/>
            <location filename="../src/shell/MainView.cpp" line="260"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="28"/>
            <source>Settings</source>
            <translation>Inställningar</translation>
        </message>
        <message>
            <location filename="../src/content/PixabayView.cpp" line="208"/>
            <location filename="../src/content/PixabayView.cpp" line="377"/>
            <source>No internet</source>
            <translation>Inget internet</translation>
        </message>
        <message>
            <location filename="../src/content/PixabayView.cpp" line="210"/>
            <source>The free photos could not be loaded.</source>
            <translation>De kostnadsfria bilderna kunde inte hämtas.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/BokehToolbar.cpp" line="12"/>
            <location filename="../src/layers/LayerKinds.cpp" line="326"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="25"/>
            <source>Bokeh</source>
            <translation>Bokeh</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="31"/>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="221"/>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="227"/>
            <location filename="../src/darkroom/TexturePickerToolbar.cpp" line="132"/>
            <source>Original</source>
            <translation>Original</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="32"/>
            <source>Freeform</source>
            <translation>Fritt</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="39"/>
            <location filename="../src/darkroom/CropToolbar.cpp" line="45"/>
            <source>Gold</source>
            <translation>Gyllene</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbarButtons.cpp" line="40"/>
            <location filename="../src/layers/LayerKinds.cpp" line="183"/>
            <source>Crop</source>
            <translation>Beskär</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomLoading.cpp" line="191"/>
            <source>The stored edit of this photo cannot be used; the photo opens unedited.</source>
            <translation>Den sparade redigeringen av det här fotot kan inte användas; fotot öppnas oredigerat.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomLoading.cpp" line="386"/>
            <location filename="../src/shell/CameraRollView.cpp" line="436"/>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="139"/>
            <source>The picture could not be opened.</source>
            <translation>Bilden kunde inte öppnas.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomSaving.cpp" line="343"/>
            <source>The print is being developed</source>
            <translation>Kopian framkallas</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomView.cpp" line="219"/>
            <source>Do you want to quit editing?</source>
            <translation>Vill du sluta redigera?</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DustToolbar.cpp" line="12"/>
            <source>Dust &amp; Scratch</source>
            <translation>Damm &amp; repor</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="49"/>
            <source>iso</source>
            <translation>iso</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="84"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="57"/>
            <source>Favorite</source>
            <translation>Favorit</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="116"/>
            <source>Import look…</source>
            <translation>Importera…</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="28"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="51"/>
            <source>Favorites</source>
            <translation>Favoriter</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="29"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="49"/>
            <location filename="../src/film/Film.cpp" line="19"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="52"/>
            <source>Color</source>
            <translation>Färg</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="30"/>
            <location filename="../src/film/Film.cpp" line="18"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="53"/>
            <source>Slide</source>
            <translation>Dia</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="31"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="54"/>
            <source>B&amp;W</source>
            <translation>S/V</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="32"/>
            <location filename="../src/film/Film.cpp" line="20"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="55"/>
            <source>Instant</source>
            <translation>Direktbild</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="33"/>
            <location filename="../src/film/Film.cpp" line="22"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="56"/>
            <source>Infrared</source>
            <translation>Infraröd</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="508"/>
            <source>&quot;%1&quot; is in use.</source>
            <translation>”%1” används.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="509"/>
            <source>Choose another film first, then remove this one.</source>
            <translation>Välj en annan film först och ta sedan bort den här.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LightLeakToolbar.cpp" line="12"/>
            <location filename="../src/layers/LayerKinds.cpp" line="230"/>
            <source>Light Leak</source>
            <translation>Ljusläcka</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="37"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="43"/>
            <source>Import look</source>
            <translation>Importera look</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="38"/>
            <source>Lookups (.cube, Hald CLUT PNG)</source>
            <translation>LUT-filer (.cube, Hald CLUT PNG)</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="39"/>
            <source>All files</source>
            <translation>Alla filer</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="47"/>
            <source>Name</source>
            <translation>Namn</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="50"/>
            <location filename="../src/film/Film.cpp" line="21"/>
            <source>Black &amp; White</source>
            <translation>Svartvitt</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="51"/>
            <source>Group</source>
            <translation>Grupp</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="57"/>
            <source>ISO (grain)</source>
            <translation>ISO (korn)</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="59"/>
            <source>Import</source>
            <translation>Importera</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="60"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="81"/>
            <location filename="../src/darkroom/SaveToolbarButtons.cpp" line="36"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="31"/>
            <source>Cancel</source>
            <translation>Avbryt</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="80"/>
            <source>Remove</source>
            <translation>Ta bort</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="141"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="155"/>
            <source>The look was not imported.</source>
            <translation>Looken importerades inte.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="150"/>
            <source>This file is not a look Halvane can import.</source>
            <translation>Filen är ingen look som Halvane kan importera.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="158"/>
            <source>&quot;%1&quot; is one of your films now.</source>
            <translation>”%1” finns nu bland dina filmer.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="159"/>
            <source>You find it under Custom in %1.</source>
            <translation>Du hittar den under Custom i %1.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="172"/>
            <source>Remove the look &quot;%1&quot;?</source>
            <translation>Ta bort looken ”%1”?</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="173"/>
            <source>The film leaves the picker. Saved pictures stay as they are, and edits made with it keep its colours.</source>
            <translation>Filmen försvinner ur filmväljaren. Sparade bilder förblir som de är, och redigeringar gjorda med den behåller sina färger.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="179"/>
            <source>The look was not removed.</source>
            <translation>Looken togs inte bort.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="62"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="183"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="199"/>
            <source>Modify image</source>
            <translation>Ändra bilden</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="63"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="190"/>
            <source>Modify the image in your photo library</source>
            <translation>Ändra bilden i ditt fotobibliotek</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="67"/>
            <source>Create a copy</source>
            <translation>Skapa en kopia</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="68"/>
            <source>Save a copy in your photo library</source>
            <translation>Spara en kopia i ditt fotobibliotek</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="71"/>
            <location filename="../src/shell/ShareDialog.cpp" line="55"/>
            <source>Share</source>
            <translation>Dela</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="72"/>
            <source>Share the image: save, copy or e-mail it</source>
            <translation>Dela bilden: spara, kopiera eller mejla den</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="189"/>
            <source>Keep the raw original; the edit is saved beside it</source>
            <translation>Råfilen behålls; redigeringen sparas bredvid</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="220"/>
            <location filename="../src/shell/CameraRollView.cpp" line="326"/>
            <source>Revert to original</source>
            <translation>Återgå till originalet</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="221"/>
            <source>Remove the edit and bring back the original</source>
            <translation>Ta bort redigeringen och få tillbaka originalet</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SavedPopupView.cpp" line="51"/>
            <source>Your edited photograph
has been saved.</source>
            <translation>Ditt redigerade foto
har sparats.</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SavedPopupView.cpp" line="64"/>
            <location filename="../src/widgets/Popup.cpp" line="22"/>
            <source>Ok</source>
            <translation>OK</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="180"/>
            <source>The look needs a name.</source>
            <translation>Looken behöver ett namn.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="182"/>
            <source>The name holds characters that cannot be shown.</source>
            <translation>Namnet innehåller tecken som inte kan visas.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="184"/>
            <source>The name is longer than %1 characters.</source>
            <translation>Namnet är längre än %1 tecken.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="186"/>
            <source>A name of digits alone would read as a film number.</source>
            <translation>Ett namn med bara siffror skulle läsas som ett filmnummer.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="190"/>
            <source>A film named &quot;%1&quot; already exists.</source>
            <translation>Det finns redan en film som heter ”%1”.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="192"/>
            <source>A look goes into the colour or the black and white films.</source>
            <translation>En look hör till färgfilmerna eller de svartvita filmerna.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="197"/>
            <source>The ISO must be one of %1.</source>
            <translation>ISO måste vara ett av %1.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="209"/>
            <source>The lookup picture is not a 64-level lookup.</source>
            <translation>LUT-bilden är ingen LUT med 64 nivåer.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="214"/>
            <source>The lookup picture could not be encoded.</source>
            <translation>LUT-bilden kunde inte kodas.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="242"/>
            <location filename="../src/film/CustomFilms.cpp" line="249"/>
            <source>The look could not be stored: %1</source>
            <translation>Looken kunde inte sparas: %1</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="259"/>
            <location filename="../src/film/CustomFilms.cpp" line="299"/>
            <source>The film catalogue could not be saved: %1</source>
            <translation>Filmkatalogen kunde inte sparas: %1</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="287"/>
            <source>There is no film %1.</source>
            <translation>Det finns ingen film %1.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="291"/>
            <source>&quot;%1&quot; is one of the program's own films; only custom films can be removed.</source>
            <translation>”%1” är en av programmets inbyggda filmer; bara egna filmer kan tas bort.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="327"/>
            <source>Film %1 is one of the program's own films; only custom films can be removed.</source>
            <translation>Film %1 är en av programmets inbyggda filmer; bara egna filmer kan tas bort.</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="329"/>
            <source>There is no custom film &quot;%1&quot;.</source>
            <translation>Det finns ingen egen film som heter ”%1”.</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="57"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="35"/>
            <source>Exposure</source>
            <translation>Exponering</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="72"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="36"/>
            <source>Contrast</source>
            <translation>Kontrast</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="86"/>
            <source>Vibrance</source>
            <translation>Lyster</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="99"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="37"/>
            <source>Saturation</source>
            <translation>Mättnad</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="113"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="38"/>
            <source>Sharpen</source>
            <translation>Skärpa</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="128"/>
            <source>Temperature</source>
            <translation>Temperatur</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="145"/>
            <source>Tint</source>
            <translation>Färgton</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="162"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="39"/>
            <source>Vignette</source>
            <translation>Vinjettering</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="203"/>
            <source>Film</source>
            <translation>Film</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="251"/>
            <source>Highlight</source>
            <translation>Högdagrar</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="273"/>
            <source>Shadow</source>
            <translation>Skuggor</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="295"/>
            <source>Dust and scratch</source>
            <translation>Damm och repor</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="315"/>
            <source>Date</source>
            <translation>Datum</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="346"/>
            <source>Halation</source>
            <translation>Halation</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="217"/>
            <source>All Photos</source>
            <translation>Alla bilder</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="218"/>
            <source>Recently Added</source>
            <translation>Nyligen tillagda</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="282"/>
            <source>Halvane has no access to your photo library.</source>
            <translation>Halvane har inte tillgång till ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="286"/>
            <source>This photo is no longer in your photo library.</source>
            <translation>Det här fotot finns inte längre i ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="293"/>
            <source>The raw original stays untouched, but its folder cannot take the edited picture. Create a copy or share it instead.</source>
            <translation>Råfilen lämnas orörd, men dess mapp kan inte ta emot den redigerade bilden. Skapa en kopia eller dela den i stället.</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="295"/>
            <source>The photo's folder cannot be written to. Create a copy or share the picture instead.</source>
            <translation>Det går inte att skriva i fotots mapp. Skapa en kopia eller dela bilden i stället.</translation>
        </message>
        <message>
            <location filename="../src/print/save/AssetReverter.cpp" line="13"/>
            <source>Revert to the original?

The saved edit is removed and
the original comes back unchanged.</source>
            <translation>Återgå till originalet?

Den sparade redigeringen tas bort
och originalet kommer tillbaka oförändrat.</translation>
        </message>
        <message>
            <location filename="../src/print/save/AssetReverter.cpp" line="17"/>
            <source>The photo could not be reverted to its original.</source>
            <translation>Fotot kunde inte återställas till originalet.</translation>
        </message>
        <message>
            <location filename="../src/print/save/PhotoAlbumSaver.cpp" line="31"/>
            <source>Halvane doesn't have permission to access the photo library. Allow it with Settings on the photo screen.</source>
            <translation>Halvane har inte behörighet till fotobiblioteket. Tillåt det med Inställningar på fotoskärmen.</translation>
        </message>
        <message>
            <location filename="../src/print/save/PhotoAlbumSaver.cpp" line="32"/>
            <source>It doesn't have permission to access the photo library. Allow it with Settings on the photo screen.</source>
            <translation>Programmet har inte behörighet till fotobiblioteket. Tillåt det med Inställningar på fotoskärmen.</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="25"/>
            <source>In order to use your camera,
you need to allow access to it.</source>
            <translation>För att kunna använda kameran
måste du ge tillgång till den.</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="28"/>
            <source>Press Settings below and
allow Halvane to use
your camera.</source>
            <translation>Klicka på Inställningar nedan
och låt Halvane använda
din kamera.</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="44"/>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="26"/>
            <source>Continue</source>
            <translation>Fortsätt</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="29"/>
            <source>In order to edit your photos,
Halvane needs access to
your photo library.</source>
            <translation>För att du ska kunna redigera
dina bilder behöver Halvane
tillgång till ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="33"/>
            <source>Oops, you declined access.
Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation>Hoppsan, du nekade tillgång.
Klicka på Inställningar nedan
och låt Halvane använda
ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="52"/>
            <source>Welcome to Halvane!</source>
            <translation>Välkommen till Halvane!</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="324"/>
            <source>Open in the darkroom</source>
            <translation>Öppna i mörkrummet</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="505"/>
            <source>Halvane cannot reach your photo folder
%1
It was moved, renamed or unplugged.</source>
            <translation>Halvane når inte din bildmapp
%1
Den har flyttats, bytt namn eller kopplats ur.</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="514"/>
            <location filename="../src/shell/MainView.cpp" line="254"/>
            <source>Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation>Klicka på Inställningar nedan
och låt Halvane använda
ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="23"/>
            <source>Halvane would like to use your photo library.</source>
            <translation>Halvane vill använda ditt fotobibliotek.</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="24"/>
            <source>Your photo library is the folder of pictures Halvane shows and saves into.</source>
            <translation>Ditt fotobibliotek är den bildmapp som Halvane visar och sparar i.</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="26"/>
            <location filename="../src/shell/DesktopPrompts.cpp" line="54"/>
            <source>Allow</source>
            <translation>Tillåt</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="27"/>
            <source>Choose folder...</source>
            <translation>Välj mapp...</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="28"/>
            <location filename="../src/shell/DesktopPrompts.cpp" line="55"/>
            <source>Don't allow</source>
            <translation>Tillåt inte</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="37"/>
            <source>Choose the photo library folder</source>
            <translation>Välj mapp för fotobiblioteket</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="53"/>
            <source>Halvane would like to use the camera.</source>
            <translation>Halvane vill använda kameran.</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="213"/>
            <location filename="../src/shell/MainView.cpp" line="392"/>
            <source>My Photos</source>
            <translation>Mina bilder</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="220"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="48"/>
            <source>Free photos</source>
            <translation>Gratis bilder</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="441"/>
            <source>Don't you have any cool photos?</source>
            <translation>Har du inga häftiga bilder?</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="442"/>
            <source>Swipe to the left and use images from Pixabay, for free</source>
            <translation>Svep åt vänster och använd bilder från Pixabay, gratis</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="34"/>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="52"/>
            <source>There is no such file.</source>
            <translation>Filen finns inte.</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="35"/>
            <source>It is not a file.</source>
            <translation>Det är ingen fil.</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="36"/>
            <source>It may not be read.</source>
            <translation>Du saknar behörighet att läsa den.</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="106"/>
            <source>It is not a picture Halvane can read.</source>
            <translation>Det är ingen bild som Halvane kan läsa.</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="140"/>
            <source>These pictures could not be opened:</source>
            <translation>De här bilderna kunde inte öppnas:</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="152"/>
            <source>more</source>
            <translation>till</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="55"/>
            <source>The film names and lines listed are the brands and trademarks of their respective holders. None of the film companies in 'Halvane' endorse or sponsor it or any other content contained in this app, nor are any of the film companies affiliated with Tessvik.</source>
            <translation>Filmnamnen och filmserierna som listas är varumärken som tillhör respektive innehavare. Inget av filmföretagen i ”Halvane” stöder eller sponsrar programmet eller annat innehåll i det, och inget av filmföretagen är knutet till Tessvik.</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="62"/>
            <source>Version: %1 (%2)</source>
            <translation>Version: %1 (%2)</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="104"/>
            <source>Behaviour</source>
            <translation>Beteende</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="107"/>
            <source>Hide articles on start</source>
            <translation>Dölj artiklar vid start</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="111"/>
            <source>Show year first</source>
            <translation>Visa året först</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="114"/>
            <source>Don't collect data</source>
            <translation>Samla inte in data</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="121"/>
            <source>Start camera directly</source>
            <translation>Starta kameran direkt</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="130"/>
            <source>Save camera image</source>
            <translation>Spara kamerabilden</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="134"/>
            <source>Spread the word</source>
            <translation>Tipsa andra</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="136"/>
            <source>Tell a friend about 'Halvane'</source>
            <translation>Tipsa en vän om ”Halvane”</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="140"/>
            <source>Opinion</source>
            <translation>Åsikter</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="141"/>
            <source>Rate</source>
            <translation>Betygsätt</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="143"/>
            <source>Contact us</source>
            <translation>Kontakta oss</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="147"/>
            <source>Legal</source>
            <translation>Juridiskt</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="282"/>
            <source>Rating Halvane is not set up in this copy of Halvane.</source>
            <translation>Betygsättning är inte inställd i den här kopian av Halvane.</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="285"/>
            <source>The rating page could not be opened.</source>
            <translation>Betygssidan kunde inte öppnas.</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="76"/>
            <source>Copy text</source>
            <translation>Kopiera texten</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="77"/>
            <location filename="../src/shell/ShareDialog.cpp" line="82"/>
            <source>Send by e-mail</source>
            <translation>Skicka med e-post</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="79"/>
            <location filename="../src/shell/ShareDialog.cpp" line="103"/>
            <source>Save as...</source>
            <translation>Spara som...</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="80"/>
            <source>Copy image</source>
            <translation>Kopiera bilden</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="81"/>
            <source>Open with the default program</source>
            <translation>Öppna med standardprogrammet</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="95"/>
            <source>Close</source>
            <translation>Stäng</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="120"/>
            <source>The picture could not be saved there.</source>
            <translation>Bilden kunde inte sparas där.</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="135"/>
            <source>The picture could not be copied.</source>
            <translation>Bilden kunde inte kopieras.</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="143"/>
            <source>There is no program to open the picture with.</source>
            <translation>Det finns inget program att öppna bilden med.</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="157"/>
            <location filename="../src/shell/ViewController.cpp" line="334"/>
            <location filename="../src/shell/ViewController.cpp" line="350"/>
            <source>For some reason, you cannot send e-mail. Please check your default mail program.</source>
            <translation>Av någon anledning går det inte att skicka e-post. Kontrollera ditt förvalda e-postprogram.</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="239"/>
            <source>The settings file was damaged. The settings that could not be read were reset; the damaged file was kept beside it.</source>
            <translation>Inställningsfilen var skadad. De inställningar som inte gick att läsa har återställts; den skadade filen sparades bredvid.</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="341"/>
            <source>Feedback by e-mail is not set up in this copy of Halvane.</source>
            <translation>Återkoppling via e-post är inte inställd i den här kopian av Halvane.</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="358"/>
            <source>Recommending Halvane is not set up in this copy of Halvane.</source>
            <translation>Att rekommendera Halvane är inte inställt i den här kopian av Halvane.</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="361"/>
            <source>Check out this awesome cool photo-app called Halvane.</source>
            <translation>Kolla in den här grymma fotoappen som heter Halvane.</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="20"/>
            <source>Save or share</source>
            <translation>Spara eller dela</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="21"/>
            <source>Films</source>
            <translation>Filmer</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="22"/>
            <source>Tools</source>
            <translation>Verktyg</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="23"/>
            <source>Light leaks</source>
            <translation>Ljusläckor</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="24"/>
            <source>Dust and scratches</source>
            <translation>Damm och repor</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="26"/>
            <source>Date stamp</source>
            <translation>Datumstämpel</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="27"/>
            <source>Albums</source>
            <translation>Album</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="29"/>
            <source>Camera</source>
            <translation>Kamera</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="30"/>
            <source>Articles</source>
            <translation>Artiklar</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="32"/>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="33"/>
            <source>Remove this edit</source>
            <translation>Ta bort den här justeringen</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="34"/>
            <source>Crop and straighten</source>
            <translation>Beskär och räta upp</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="40"/>
            <source>Shadows</source>
            <translation>Skuggor</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="41"/>
            <source>Highlights</source>
            <translation>Högdagrar</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="42"/>
            <source>Zoom</source>
            <translation>Zooma</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="43"/>
            <source>Flash</source>
            <translation>Blixt</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="44"/>
            <source>Grid</source>
            <translation>Rutnät</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="45"/>
            <source>Switch camera</source>
            <translation>Byt kamera</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="46"/>
            <source>Take a picture</source>
            <translation>Ta en bild</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="47"/>
            <source>Close the camera</source>
            <translation>Stäng kameran</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="49"/>
            <source>Clear the search</source>
            <translation>Rensa sökningen</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="50"/>
            <source>Back to the film groups</source>
            <translation>Tillbaka till filmgrupperna</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="58"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="59"/>
            <source>No film</source>
            <translation>Ingen film</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="60"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="61"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="62"/>
            <source>Adjust</source>
            <translation>Justera</translation>
        </message>
        <message>
            <location filename="../src/widgets/Popup.cpp" line="21"/>
            <source>No</source>
            <translation>Nej</translation>
        </message>
        <message>
            <location filename="../src/widgets/Popup.cpp" line="21"/>
            <source>Yes</source>
            <translation>Ja</translation>
        </message>
        <message>
            <source>Oops, you declined access to your photos.
Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation type="vanished">Hoppsan, du nekade tillgång till dina bilder.
Klicka på Inställningar nedan
och låt Halvane använda
ditt fotobibliotek.</translation>
        </message>
        <message>
            <source>Save the image to your photo library as a copy</source>
            <translation type="vanished">Spara bilden som en kopia i ditt fotobibliotek</translation>
        </message>
        <message>
            <source>Back</source>
            <translation type="vanished">Tillbaka</translation>
        </message>
    </context>
</TS>
