# Keeps the reader page in the WebView; any other address opens outside the app.
.class public Lorg/quillbox/reader/ReaderClient;
.super Landroid/webkit/WebViewClient;
.source "ReaderClient.smali"

.method public constructor <init>()V
    .registers 1
    invoke-direct {p0}, Landroid/webkit/WebViewClient;-><init>()V
    return-void
.end method

.method public shouldOverrideUrlLoading(Landroid/webkit/WebView;Ljava/lang/String;)Z
    .registers 5
    const-string v0, "file:"
    invoke-virtual {p2, v0}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v0
    if-eqz v0, :outside
    const/4 v0, 0x0
    return v0
    :outside
    invoke-virtual {p1}, Landroid/webkit/WebView;->getContext()Landroid/content/Context;
    move-result-object v0
    invoke-static {v0, p2}, Lorg/quillbox/reader/ReaderBridge;->open(Landroid/content/Context;Ljava/lang/String;)Z
    const/4 v0, 0x1
    return v0
.end method
