<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
    <context>
        <name>Halvane</name>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="457"/>
            <source>The picture could not be taken. Please try again.</source>
            <translation>无法拍摄照片，请重试。</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="527"/>
            <location filename="../src/darkroom/DarkroomSaving.cpp" line="295"/>
            <source>The picture could not be saved.</source>
            <translation>无法保存照片。</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="543"/>
            <source>Picture saved</source>
            <translation>照片已保存</translation>
        </message>
        <message>
            <location filename="../src/camera/CameraView.cpp" line="546"/>
            <source>In the album “%1”</source>
            <translation>已存入相册“%1”</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="65"/>
            <source>The free image search is switched off: it needs the address of the stock-image service and your own API key from it.</source>
            <translation>免费图片搜索已关闭：它需要图库服务的地址，以及你在该服务申请的 API 密钥。</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="67"/>
            <source>Add them to ~/.config/halvane/halvane.conf:</source>
            <translation>请将它们添加到 ~/.config/halvane/halvane.conf：</translation>
        </message>
        <message>
            <location filename="../src/content/ContentConfiguration.cpp" line="69"/>
            <source>or set HALVANE_PIXABAY_HOST and HALVANE_PIXABAY_KEY, then start Halvane again.</source>
            <translation>或者设置 HALVANE_PIXABAY_HOST 和 HALVANE_PIXABAY_KEY，然后重新启动 Halvane。</translation>
        </message>
        <message>
            <location filename="../src/content/EditorialToolbar.cpp" line="78"/>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="69"/>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="90"/>
            <location filename="../src/shell/CameraRollView.cpp" line="541"/>
            <location filename="../src/shell/MainView.cpp" line="260"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="28"/>
            <source>Settings</source>
            <translation>设置</translation>
        </message>
        <message>
            <location filename="../src/content/PixabayView.cpp" line="208"/>
            <location filename="../src/content/PixabayView.cpp" line="377"/>
            <source>No internet</source>
            <translation>无网络连接</translation>
        </message>
        <message>
            <location filename="../src/content/PixabayView.cpp" line="210"/>
            <source>The free photos could not be loaded.</source>
            <translation>无法加载免费照片。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/BokehToolbar.cpp" line="12"/>
            <location filename="../src/layers/LayerKinds.cpp" line="326"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="25"/>
            <source>Bokeh</source>
            <translation>散景</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="31"/>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="221"/>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="227"/>
            <location filename="../src/darkroom/TexturePickerToolbar.cpp" line="132"/>
            <source>Original</source>
            <translation>原图</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="32"/>
            <source>Freeform</source>
            <translation>自由</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbar.cpp" line="39"/>
            <location filename="../src/darkroom/CropToolbar.cpp" line="45"/>
            <source>Gold</source>
            <translation>黄金比</translation>
        </message>
        <message>
            <location filename="../src/darkroom/CropToolbarButtons.cpp" line="40"/>
            <location filename="../src/layers/LayerKinds.cpp" line="183"/>
            <source>Crop</source>
            <translation>裁剪</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomLoading.cpp" line="191"/>
            <source>The stored edit of this photo cannot be used; the photo opens unedited.</source>
            <translation>无法使用此照片保存的编辑；照片将以未编辑状态打开。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomLoading.cpp" line="386"/>
            <location filename="../src/shell/CameraRollView.cpp" line="436"/>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="139"/>
            <source>The picture could not be opened.</source>
            <translation>无法打开照片。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomSaving.cpp" line="343"/>
            <source>The print is being developed</source>
            <translation>正在冲印照片</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DarkroomView.cpp" line="219"/>
            <source>Do you want to quit editing?</source>
            <translation>要退出编辑吗？</translation>
        </message>
        <message>
            <location filename="../src/darkroom/DustToolbar.cpp" line="12"/>
            <source>Dust &amp; Scratch</source>
            <translation>灰尘划痕</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="49"/>
            <source>iso</source>
            <translation>ISO</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="84"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="57"/>
            <source>Favorite</source>
            <translation>收藏</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmControls.cpp" line="116"/>
            <source>Import look…</source>
            <translation>导入风格…</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="28"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="51"/>
            <source>Favorites</source>
            <translation>收藏</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="29"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="49"/>
            <location filename="../src/film/Film.cpp" line="19"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="52"/>
            <source>Color</source>
            <translation>彩色</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="30"/>
            <location filename="../src/film/Film.cpp" line="18"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="53"/>
            <source>Slide</source>
            <translation>反转片</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="31"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="54"/>
            <source>B&amp;W</source>
            <translation>黑白</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="32"/>
            <location filename="../src/film/Film.cpp" line="20"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="55"/>
            <source>Instant</source>
            <translation>拍立得</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmGroupToolbar.cpp" line="33"/>
            <location filename="../src/film/Film.cpp" line="22"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="56"/>
            <source>Infrared</source>
            <translation>红外</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="508"/>
            <source>&quot;%1&quot; is in use.</source>
            <translation>“%1”正在使用中。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/FilmToolbar.cpp" line="509"/>
            <source>Choose another film first, then remove this one.</source>
            <translation>请先选择其他胶片，再删除这一款。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LightLeakToolbar.cpp" line="12"/>
            <location filename="../src/layers/LayerKinds.cpp" line="230"/>
            <source>Light Leak</source>
            <translation>漏光</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="37"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="43"/>
            <source>Import look</source>
            <translation>导入风格</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="38"/>
            <source>Lookups (.cube, Hald CLUT PNG)</source>
            <translation>LUT 文件 (.cube, Hald CLUT PNG)</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="39"/>
            <source>All files</source>
            <translation>所有文件</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="47"/>
            <source>Name</source>
            <translation>名称</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="50"/>
            <location filename="../src/film/Film.cpp" line="21"/>
            <source>Black &amp; White</source>
            <translation>黑白</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="51"/>
            <source>Group</source>
            <translation>分组</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="57"/>
            <source>ISO (grain)</source>
            <translation>ISO（颗粒）</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="59"/>
            <source>Import</source>
            <translation>导入</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="60"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="81"/>
            <location filename="../src/darkroom/SaveToolbarButtons.cpp" line="36"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="31"/>
            <source>Cancel</source>
            <translation>取消</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="80"/>
            <source>Remove</source>
            <translation>删除</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="141"/>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="155"/>
            <source>The look was not imported.</source>
            <translation>未能导入该风格。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="150"/>
            <source>This file is not a look Halvane can import.</source>
            <translation>该文件不是 Halvane 可以导入的风格。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="158"/>
            <source>&quot;%1&quot; is one of your films now.</source>
            <translation>“%1”已加入你的胶片。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="159"/>
            <source>You find it under Custom in %1.</source>
            <translation>你可以在“%1”中的 Custom 下找到它。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="172"/>
            <source>Remove the look &quot;%1&quot;?</source>
            <translation>要删除风格“%1”吗？</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="173"/>
            <source>The film leaves the picker. Saved pictures stay as they are, and edits made with it keep its colours.</source>
            <translation>该胶片将从选择器中移除。已保存的照片保持不变，用它完成的编辑也会保留原有色彩。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/LookImportPrompts.cpp" line="179"/>
            <source>The look was not removed.</source>
            <translation>未能删除该风格。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="62"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="183"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="199"/>
            <source>Modify image</source>
            <translation>修改原图</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="63"/>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="190"/>
            <source>Modify the image in your photo library</source>
            <translation>直接修改照片库中的原图</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="67"/>
            <source>Create a copy</source>
            <translation>存为副本</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="68"/>
            <source>Save a copy in your photo library</source>
            <translation>在照片库中另存一份副本</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="71"/>
            <location filename="../src/shell/ShareDialog.cpp" line="55"/>
            <source>Share</source>
            <translation>分享</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="72"/>
            <source>Share the image: save, copy or e-mail it</source>
            <translation>分享照片：另存、复制或通过邮件发送</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="189"/>
            <source>Keep the raw original; the edit is saved beside it</source>
            <translation>保留 RAW 原片，编辑结果另存在旁边</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="220"/>
            <location filename="../src/shell/CameraRollView.cpp" line="326"/>
            <source>Revert to original</source>
            <translation>还原为原图</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SaveToolbar.cpp" line="221"/>
            <source>Remove the edit and bring back the original</source>
            <translation>删除编辑，恢复原图</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SavedPopupView.cpp" line="51"/>
            <source>Your edited photograph
has been saved.</source>
            <translation>编辑后的照片
已保存。</translation>
        </message>
        <message>
            <location filename="../src/darkroom/SavedPopupView.cpp" line="64"/>
            <location filename="../src/widgets/Popup.cpp" line="22"/>
            <source>Ok</source>
            <translation>确定</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="180"/>
            <source>The look needs a name.</source>
            <translation>请为这个风格命名。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="182"/>
            <source>The name holds characters that cannot be shown.</source>
            <translation>名称中含有无法显示的字符。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="184"/>
            <source>The name is longer than %1 characters.</source>
            <translation>名称超过了 %1 个字符。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="186"/>
            <source>A name of digits alone would read as a film number.</source>
            <translation>纯数字的名称会被当作胶片编号。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="190"/>
            <source>A film named &quot;%1&quot; already exists.</source>
            <translation>已有名为“%1”的胶片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="192"/>
            <source>A look goes into the colour or the black and white films.</source>
            <translation>风格只能归入彩色胶片或黑白胶片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="197"/>
            <source>The ISO must be one of %1.</source>
            <translation>ISO 必须是以下数值之一：%1。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="209"/>
            <source>The lookup picture is not a 64-level lookup.</source>
            <translation>该 LUT 图片不是 64 级的查找表。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="214"/>
            <source>The lookup picture could not be encoded.</source>
            <translation>无法编码该 LUT 图片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="242"/>
            <location filename="../src/film/CustomFilms.cpp" line="249"/>
            <source>The look could not be stored: %1</source>
            <translation>无法保存该风格：%1</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="259"/>
            <location filename="../src/film/CustomFilms.cpp" line="299"/>
            <source>The film catalogue could not be saved: %1</source>
            <translation>无法保存胶片目录：%1</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="287"/>
            <source>There is no film %1.</source>
            <translation>没有编号为 %1 的胶片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="291"/>
            <source>&quot;%1&quot; is one of the program's own films; only custom films can be removed.</source>
            <translation>“%1”是程序自带的胶片，只能删除自定义胶片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="327"/>
            <source>Film %1 is one of the program's own films; only custom films can be removed.</source>
            <translation>胶片 %1 是程序自带的胶片，只能删除自定义胶片。</translation>
        </message>
        <message>
            <location filename="../src/film/CustomFilms.cpp" line="329"/>
            <source>There is no custom film &quot;%1&quot;.</source>
            <translation>没有名为“%1”的自定义胶片。</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="57"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="35"/>
            <source>Exposure</source>
            <translation>曝光</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="72"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="36"/>
            <source>Contrast</source>
            <translation>对比度</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="86"/>
            <source>Vibrance</source>
            <translation>自然饱和度</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="99"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="37"/>
            <source>Saturation</source>
            <translation>饱和度</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="113"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="38"/>
            <source>Sharpen</source>
            <translation>锐化</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="128"/>
            <source>Temperature</source>
            <translation>色温</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="145"/>
            <source>Tint</source>
            <translation>色调</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="162"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="39"/>
            <source>Vignette</source>
            <translation>暗角</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="203"/>
            <source>Film</source>
            <translation>胶片</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="251"/>
            <source>Highlight</source>
            <translation>高光</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="273"/>
            <source>Shadow</source>
            <translation>阴影</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="295"/>
            <source>Dust and scratch</source>
            <translation>灰尘与划痕</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="315"/>
            <source>Date</source>
            <translation>日期</translation>
        </message>
        <message>
            <location filename="../src/layers/LayerKinds.cpp" line="346"/>
            <source>Halation</source>
            <translation>光晕</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="217"/>
            <source>All Photos</source>
            <translation>所有照片</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="218"/>
            <source>Recently Added</source>
            <translation>最近添加</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="282"/>
            <source>Halvane has no access to your photo library.</source>
            <translation>Halvane 无法访问您的照片图库。</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="286"/>
            <source>This photo is no longer in your photo library.</source>
            <translation>这张照片已不在您的照片图库中。</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="293"/>
            <source>The raw original stays untouched, but its folder cannot take the edited picture. Create a copy or share it instead.</source>
            <translation>RAW 原片保持不变，但其所在文件夹无法存放编辑后的图片。请改为创建副本或分享。</translation>
        </message>
        <message>
            <location filename="../src/platform/photos/PhotoLibrary.cpp" line="295"/>
            <source>The photo's folder cannot be written to. Create a copy or share the picture instead.</source>
            <translation>无法写入照片所在的文件夹。请改为创建副本或分享图片。</translation>
        </message>
        <message>
            <location filename="../src/print/save/AssetReverter.cpp" line="13"/>
            <source>Revert to the original?

The saved edit is removed and
the original comes back unchanged.</source>
            <translation>还原为原图？

已保存的编辑将被删除，
原图将原样恢复。</translation>
        </message>
        <message>
            <location filename="../src/print/save/AssetReverter.cpp" line="17"/>
            <source>The photo could not be reverted to its original.</source>
            <translation>无法将这张照片还原为原图。</translation>
        </message>
        <message>
            <location filename="../src/print/save/PhotoAlbumSaver.cpp" line="31"/>
            <source>Halvane doesn't have permission to access the photo library. Allow it with Settings on the photo screen.</source>
            <translation>Halvane 没有访问照片库的权限。请在照片页面点击“设置”允许访问。</translation>
        </message>
        <message>
            <location filename="../src/print/save/PhotoAlbumSaver.cpp" line="32"/>
            <source>It doesn't have permission to access the photo library. Allow it with Settings on the photo screen.</source>
            <translation>没有访问照片库的权限。请在照片页面点击“设置”允许访问。</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="25"/>
            <source>In order to use your camera,
you need to allow access to it.</source>
            <translation>要使用相机，
需要先允许访问相机。</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="28"/>
            <source>Press Settings below and
allow Halvane to use
your camera.</source>
            <translation>请点击下方的“设置”，
允许 Halvane 使用你的相机。</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowCameraAccessView.cpp" line="44"/>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="26"/>
            <source>Continue</source>
            <translation>继续</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="29"/>
            <source>In order to edit your photos,
Halvane needs access to
your photo library.</source>
            <translation>要编辑你的照片，
Halvane 需要访问
你的照片库。</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="33"/>
            <source>Oops, you declined access.
Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation>哎呀，你拒绝了访问。
请点击下方的“设置”，
允许 Halvane 使用你的照片库。</translation>
        </message>
        <message>
            <location filename="../src/shell/AllowPhotoFolderAccessView.cpp" line="52"/>
            <source>Welcome to Halvane!</source>
            <translation>欢迎使用 Halvane！</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="324"/>
            <source>Open in the darkroom</source>
            <translation>在暗房中打开</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="505"/>
            <source>Halvane cannot reach your photo folder
%1
It was moved, renamed or unplugged.</source>
            <translation>Halvane 无法访问你的照片文件夹
%1
它可能已被移动、重命名或断开连接。</translation>
        </message>
        <message>
            <location filename="../src/shell/CameraRollView.cpp" line="514"/>
            <location filename="../src/shell/MainView.cpp" line="254"/>
            <source>Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation>请点击下方的“设置”，
允许 Halvane 使用你的照片库。</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="23"/>
            <source>Halvane would like to use your photo library.</source>
            <translation>Halvane 想要使用你的照片库。</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="24"/>
            <source>Your photo library is the folder of pictures Halvane shows and saves into.</source>
            <translation>照片库就是 Halvane 显示和保存照片的文件夹。</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="26"/>
            <location filename="../src/shell/DesktopPrompts.cpp" line="54"/>
            <source>Allow</source>
            <translation>允许</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="27"/>
            <source>Choose folder...</source>
            <translation>选择文件夹...</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="28"/>
            <location filename="../src/shell/DesktopPrompts.cpp" line="55"/>
            <source>Don't allow</source>
            <translation>不允许</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="37"/>
            <source>Choose the photo library folder</source>
            <translation>选择照片库文件夹</translation>
        </message>
        <message>
            <location filename="../src/shell/DesktopPrompts.cpp" line="53"/>
            <source>Halvane would like to use the camera.</source>
            <translation>Halvane 想要使用相机。</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="213"/>
            <location filename="../src/shell/MainView.cpp" line="392"/>
            <source>My Photos</source>
            <translation>我的照片</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="220"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="48"/>
            <source>Free photos</source>
            <translation>免费图片</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="441"/>
            <source>Don't you have any cool photos?</source>
            <translation>没有满意的照片？</translation>
        </message>
        <message>
            <location filename="../src/shell/MainView.cpp" line="442"/>
            <source>Swipe to the left and use images from Pixabay, for free</source>
            <translation>向左滑动，免费使用 Pixabay 上的图片</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="34"/>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="52"/>
            <source>There is no such file.</source>
            <translation>文件不存在。</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="35"/>
            <source>It is not a file.</source>
            <translation>这不是文件。</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="36"/>
            <source>It may not be read.</source>
            <translation>没有读取权限。</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="106"/>
            <source>It is not a picture Halvane can read.</source>
            <translation>这不是 Halvane 能读取的图片。</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="140"/>
            <source>These pictures could not be opened:</source>
            <translation>以下照片无法打开：</translation>
        </message>
        <message>
            <location filename="../src/shell/PhotoOpenQueue.cpp" line="152"/>
            <source>more</source>
            <translation>个其他文件</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="55"/>
            <source>The film names and lines listed are the brands and trademarks of their respective holders. None of the film companies in 'Halvane' endorse or sponsor it or any other content contained in this app, nor are any of the film companies affiliated with Tessvik.</source>
            <translation>所列胶片名称及系列均为其各自所有者的品牌和商标。“Halvane”中出现的胶片公司均未为本程序或其中的任何内容背书或提供赞助，也均与 Tessvik 无关联。</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="62"/>
            <source>Version: %1 (%2)</source>
            <translation>版本：%1 (%2)</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="104"/>
            <source>Behaviour</source>
            <translation>常规</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="107"/>
            <source>Hide articles on start</source>
            <translation>启动时隐藏文章</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="111"/>
            <source>Show year first</source>
            <translation>年份显示在前</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="114"/>
            <source>Don't collect data</source>
            <translation>不收集数据</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="121"/>
            <source>Start camera directly</source>
            <translation>启动时直接打开相机</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="130"/>
            <source>Save camera image</source>
            <translation>保存拍摄的照片</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="134"/>
            <source>Spread the word</source>
            <translation>分享</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="136"/>
            <source>Tell a friend about 'Halvane'</source>
            <translation>向朋友推荐“Halvane”</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="140"/>
            <source>Opinion</source>
            <translation>反馈</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="141"/>
            <source>Rate</source>
            <translation>评分</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="143"/>
            <source>Contact us</source>
            <translation>联系我们</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="147"/>
            <source>Legal</source>
            <translation>法律信息</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="282"/>
            <source>Rating Halvane is not set up in this copy of Halvane.</source>
            <translation>此 Halvane 副本未设置评分功能。</translation>
        </message>
        <message>
            <location filename="../src/shell/SettingsView.cpp" line="285"/>
            <source>The rating page could not be opened.</source>
            <translation>无法打开评分页面。</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="76"/>
            <source>Copy text</source>
            <translation>复制文字</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="77"/>
            <location filename="../src/shell/ShareDialog.cpp" line="82"/>
            <source>Send by e-mail</source>
            <translation>通过邮件发送</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="79"/>
            <location filename="../src/shell/ShareDialog.cpp" line="103"/>
            <source>Save as...</source>
            <translation>另存为...</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="80"/>
            <source>Copy image</source>
            <translation>复制图片</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="81"/>
            <source>Open with the default program</source>
            <translation>用默认程序打开</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="95"/>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="120"/>
            <source>The picture could not be saved there.</source>
            <translation>无法将照片保存到该位置。</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="135"/>
            <source>The picture could not be copied.</source>
            <translation>无法复制照片。</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="143"/>
            <source>There is no program to open the picture with.</source>
            <translation>没有可以打开这张照片的程序。</translation>
        </message>
        <message>
            <location filename="../src/shell/ShareDialog.cpp" line="157"/>
            <location filename="../src/shell/ViewController.cpp" line="334"/>
            <location filename="../src/shell/ViewController.cpp" line="350"/>
            <source>For some reason, you cannot send e-mail. Please check your default mail program.</source>
            <translation>由于某种原因，无法发送邮件。请检查默认的邮件程序。</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="239"/>
            <source>The settings file was damaged. The settings that could not be read were reset; the damaged file was kept beside it.</source>
            <translation>设置文件已损坏。无法读取的设置已被重置；损坏的文件已保存在其旁边。</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="341"/>
            <source>Feedback by e-mail is not set up in this copy of Halvane.</source>
            <translation>此 Halvane 副本未设置邮件反馈。</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="358"/>
            <source>Recommending Halvane is not set up in this copy of Halvane.</source>
            <translation>此 Halvane 副本未设置推荐功能。</translation>
        </message>
        <message>
            <location filename="../src/shell/ViewController.cpp" line="361"/>
            <source>Check out this awesome cool photo-app called Halvane.</source>
            <translation>推荐一款超酷的照片应用：Halvane。</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="20"/>
            <source>Save or share</source>
            <translation>保存或分享</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="21"/>
            <source>Films</source>
            <translation>胶片</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="22"/>
            <source>Tools</source>
            <translation>工具</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="23"/>
            <source>Light leaks</source>
            <translation>漏光</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="24"/>
            <source>Dust and scratches</source>
            <translation>灰尘和划痕</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="26"/>
            <source>Date stamp</source>
            <translation>日期戳</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="27"/>
            <source>Albums</source>
            <translation>相册</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="29"/>
            <source>Camera</source>
            <translation>相机</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="30"/>
            <source>Articles</source>
            <translation>文章</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="32"/>
            <source>OK</source>
            <translation>确定</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="33"/>
            <source>Remove this edit</source>
            <translation>删除此编辑</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="34"/>
            <source>Crop and straighten</source>
            <translation>裁剪和拉直</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="40"/>
            <source>Shadows</source>
            <translation>阴影</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="41"/>
            <source>Highlights</source>
            <translation>高光</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="42"/>
            <source>Zoom</source>
            <translation>缩放</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="43"/>
            <source>Flash</source>
            <translation>闪光灯</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="44"/>
            <source>Grid</source>
            <translation>网格</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="45"/>
            <source>Switch camera</source>
            <translation>切换相机</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="46"/>
            <source>Take a picture</source>
            <translation>拍照</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="47"/>
            <source>Close the camera</source>
            <translation>关闭相机</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="49"/>
            <source>Clear the search</source>
            <translation>清除搜索</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="50"/>
            <source>Back to the film groups</source>
            <translation>返回胶片分组</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="58"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="59"/>
            <source>No film</source>
            <translation>无胶片</translation>
        </message>
        <message>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="60"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="61"/>
            <location filename="../src/widgets/ButtonToolTips.cpp" line="62"/>
            <source>Adjust</source>
            <translation>调整</translation>
        </message>
        <message>
            <location filename="../src/widgets/Popup.cpp" line="21"/>
            <source>No</source>
            <translation>否</translation>
        </message>
        <message>
            <location filename="../src/widgets/Popup.cpp" line="21"/>
            <source>Yes</source>
            <translation>是</translation>
        </message>
        <message>
            <source>Oops, you declined access to your photos.
Press Settings below and
allow Halvane to use
your photo library.</source>
            <translation type="vanished">哎呀，你拒绝了访问照片。
请点击下方的“设置”，
允许 Halvane 使用你的照片库。</translation>
        </message>
        <message>
            <source>Save the image to your photo library as a copy</source>
            <translation type="vanished">将照片另存一份到照片库</translation>
        </message>
        <message>
            <source>Back</source>
            <translation type="vanished">返回</translation>
        </message>
    </context>
</TS>
