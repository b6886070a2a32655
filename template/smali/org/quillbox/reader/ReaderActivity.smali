# The one screen of the magazine app: a WebView that shows the reader page from res/raw.
# Resource ids (@...@) are filled in by template/build.sh from aapt's R.java.
.class public Lorg/quillbox/reader/ReaderActivity;
.super Landroid/app/Activity;
.source "ReaderActivity.smali"

.field private web:Landroid/webkit/WebView;

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Landroid/app/Activity;-><init>()V
    return-void
.end method

.method protected onCreate(Landroid/os/Bundle;)V
    .registers 10
    invoke-super {p0, p1}, Landroid/app/Activity;->onCreate(Landroid/os/Bundle;)V

    const v0, @LAYOUT_MAIN@
    invoke-virtual {p0, v0}, Lorg/quillbox/reader/ReaderActivity;->setContentView(I)V
    const v0, @ID_READER@
    invoke-virtual {p0, v0}, Lorg/quillbox/reader/ReaderActivity;->findViewById(I)Landroid/view/View;
    move-result-object v2
    check-cast v2, Landroid/webkit/WebView;
    iput-object v2, p0, Lorg/quillbox/reader/ReaderActivity;->web:Landroid/webkit/WebView;

    invoke-virtual {v2}, Landroid/webkit/WebView;->getSettings()Landroid/webkit/WebSettings;
    move-result-object v1
    const/4 v0, 0x1
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setJavaScriptEnabled(Z)V
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setDomStorageEnabled(Z)V
    # The page reads images.xml, cover.xml and search.xml from the assets with XMLHttpRequest.
    # With file access off, the only file: URLs it can reach are the app's own assets and
    # resources (file:///android_asset/, file:///android_res/), never other files on the phone.
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setAllowFileAccessFromFileURLs(Z)V
    const/4 v0, 0x0
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setAllowFileAccess(Z)V
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setAllowContentAccess(Z)V
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setAllowUniversalAccessFromFileURLs(Z)V
    # Page music starts when a page is shown, not on a tap.
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setMediaPlaybackRequiresUserGesture(Z)V
    # Zoom is the page's own (pinch on the magazine page, not on the whole screen).
    invoke-virtual {v1, v0}, Landroid/webkit/WebSettings;->setSupportZoom(Z)V

    new-instance v0, Landroid/webkit/WebChromeClient;
    invoke-direct {v0}, Landroid/webkit/WebChromeClient;-><init>()V
    invoke-virtual {v2, v0}, Landroid/webkit/WebView;->setWebChromeClient(Landroid/webkit/WebChromeClient;)V
    new-instance v0, Lorg/quillbox/reader/ReaderClient;
    invoke-direct {v0}, Lorg/quillbox/reader/ReaderClient;-><init>()V
    invoke-virtual {v2, v0}, Landroid/webkit/WebView;->setWebViewClient(Landroid/webkit/WebViewClient;)V
    new-instance v0, Lorg/quillbox/reader/ReaderBridge;
    invoke-direct {v0, p0}, Lorg/quillbox/reader/ReaderBridge;-><init>(Landroid/app/Activity;)V
    const-string v1, "QuillboxApp"
    invoke-virtual {v2, v0, v1}, Landroid/webkit/WebView;->addJavascriptInterface(Ljava/lang/Object;Ljava/lang/String;)V

    sget v1, Landroid/os/Build$VERSION;->SDK_INT:I
    # Android 15 lays the app out behind the system bars and cut-outs: the page's frame keeps
    # clear of them (and of the keyboard), so the reader's bars and buttons stay reachable.
    const/16 v0, 0x23
    if-lt v1, v0, :insets_done
    invoke-virtual {v2}, Landroid/webkit/WebView;->getParent()Landroid/view/ViewParent;
    move-result-object v0
    check-cast v0, Landroid/view/View;
    new-instance v3, Lorg/quillbox/reader/ReaderInsets;
    invoke-direct {v3}, Lorg/quillbox/reader/ReaderInsets;-><init>()V
    invoke-virtual {v0, v3}, Landroid/view/View;->setOnApplyWindowInsetsListener(Landroid/view/View$OnApplyWindowInsetsListener;)V
    :insets_done
    # Android 16 no longer calls onBackPressed for apps of this target (predictive back); the
    # callback runs the same Back: close the page's overlay, or leave.
    const/16 v0, 0x21
    if-lt v1, v0, :back_done
    invoke-virtual {p0}, Lorg/quillbox/reader/ReaderActivity;->getOnBackInvokedDispatcher()Landroid/window/OnBackInvokedDispatcher;
    move-result-object v0
    new-instance v3, Lorg/quillbox/reader/ReaderBack;
    invoke-direct {v3, p0}, Lorg/quillbox/reader/ReaderBack;-><init>(Landroid/app/Activity;)V
    const/4 v1, 0x0
    invoke-interface {v0, v1, v3}, Landroid/window/OnBackInvokedDispatcher;->registerOnBackInvokedCallback(ILandroid/window/OnBackInvokedCallback;)V
    :back_done

    const v0, @RAW_READER@
    invoke-static {p0, v0}, Lorg/quillbox/reader/ReaderBridge;->readRaw(Landroid/content/Context;I)[B
    move-result-object v0
    new-instance v4, Ljava/lang/String;
    const-string v1, "UTF-8"
    invoke-direct {v4, v0, v1}, Ljava/lang/String;-><init>([BLjava/lang/String;)V
    # No android_res URLs: they resolve R classes through the (renamed) package.
    const-string v3, "file:///android_asset/"
    const-string v5, "text/html"
    const-string v6, "utf-8"
    const/4 v7, 0x0
    invoke-virtual/range {v2 .. v7}, Landroid/webkit/WebView;->loadDataWithBaseURL(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V
    return-void
.end method

# The page keeps its overlays (author page, search, bookmarks) in the history, so Back closes them.
.method public onBackPressed()V
    .registers 3
    iget-object v0, p0, Lorg/quillbox/reader/ReaderActivity;->web:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->canGoBack()Z
    move-result v1
    if-eqz v1, :leave
    invoke-virtual {v0}, Landroid/webkit/WebView;->goBack()V
    return-void
    :leave
    invoke-super {p0}, Landroid/app/Activity;->onBackPressed()V
    return-void
.end method

# Sound and video stop while the app is in the background.
.method protected onPause()V
    .registers 2
    iget-object v0, p0, Lorg/quillbox/reader/ReaderActivity;->web:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->onPause()V
    invoke-super {p0}, Landroid/app/Activity;->onPause()V
    return-void
.end method

.method protected onResume()V
    .registers 2
    invoke-super {p0}, Landroid/app/Activity;->onResume()V
    iget-object v0, p0, Lorg/quillbox/reader/ReaderActivity;->web:Landroid/webkit/WebView;
    invoke-virtual {v0}, Landroid/webkit/WebView;->onResume()V
    return-void
.end method
