# What the reader page cannot do itself: read the template's raw resources and drawables by id,
# open web and mail addresses outside the app, set a wallpaper, lock the screen orientation.
.class public Lorg/quillbox/reader/ReaderBridge;
.super Ljava/lang/Object;
.source "ReaderBridge.smali"
.implements Ljava/lang/Runnable;

.field private final activity:Landroid/app/Activity;
.field private orientation:I

.method public constructor <init>(Landroid/app/Activity;)V
    .registers 2
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    return-void
.end method

.method public static readRaw(Landroid/content/Context;I)[B
    .registers 7
    invoke-virtual {p0}, Landroid/content/Context;->getResources()Landroid/content/res/Resources;
    move-result-object v0
    invoke-virtual {v0, p1}, Landroid/content/res/Resources;->openRawResource(I)Ljava/io/InputStream;
    move-result-object v0
    new-instance v1, Ljava/io/ByteArrayOutputStream;
    invoke-direct {v1}, Ljava/io/ByteArrayOutputStream;-><init>()V
    const/16 v2, 0x4000
    new-array v2, v2, [B
    :loop
    invoke-virtual {v0, v2}, Ljava/io/InputStream;->read([B)I
    move-result v3
    if-ltz v3, :done
    const/4 v4, 0x0
    invoke-virtual {v1, v2, v4, v3}, Ljava/io/ByteArrayOutputStream;->write([BII)V
    goto :loop
    :done
    invoke-virtual {v0}, Ljava/io/InputStream;->close()V
    invoke-virtual {v1}, Ljava/io/ByteArrayOutputStream;->toByteArray()[B
    move-result-object v0
    return-object v0
.end method

.method public static open(Landroid/content/Context;Ljava/lang/String;)Z
    .registers 5
    :try_start
    new-instance v0, Landroid/content/Intent;
    const-string v1, "android.intent.action.VIEW"
    invoke-static {p1}, Landroid/net/Uri;->parse(Ljava/lang/String;)Landroid/net/Uri;
    move-result-object v2
    invoke-direct {v0, v1, v2}, Landroid/content/Intent;-><init>(Ljava/lang/String;Landroid/net/Uri;)V
    const/high16 v1, 0x10000000
    invoke-virtual {v0, v1}, Landroid/content/Intent;->addFlags(I)Landroid/content/Intent;
    invoke-virtual {p0, v0}, Landroid/content/Context;->startActivity(Landroid/content/Intent;)V
    :try_end
    .catch Ljava/lang/RuntimeException; {:try_start .. :try_end} :failed
    const/4 v0, 0x1
    return v0
    :failed
    const/4 v0, 0x0
    return v0
.end method

.method public text(I)Ljava/lang/String;
    .registers 5
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-static {v0, p1}, Lorg/quillbox/reader/ReaderBridge;->readRaw(Landroid/content/Context;I)[B
    move-result-object v0
    new-instance v1, Ljava/lang/String;
    const-string v2, "UTF-8"
    invoke-direct {v1, v0, v2}, Ljava/lang/String;-><init>([BLjava/lang/String;)V
    return-object v1
.end method

.method public base64(I)Ljava/lang/String;
    .registers 4
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-static {v0, p1}, Lorg/quillbox/reader/ReaderBridge;->readRaw(Landroid/content/Context;I)[B
    move-result-object v0
    const/4 v1, 0x2
    invoke-static {v0, v1}, Landroid/util/Base64;->encodeToString([BI)Ljava/lang/String;
    move-result-object v0
    return-object v0
.end method

.method public openUrl(Ljava/lang/String;)Z
    .registers 3
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-static {v0, p1}, Lorg/quillbox/reader/ReaderBridge;->open(Landroid/content/Context;Ljava/lang/String;)Z
    move-result v0
    return v0
.end method

# source: an asset name (a page picture) or a data: URL holding a PNG (a page drawn by pdf.js).
.method public setWallpaper(Ljava/lang/String;)Z
    .registers 6
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    :try_start
    const-string v0, "data:"
    invoke-virtual {p1, v0}, Ljava/lang/String;->startsWith(Ljava/lang/String;)Z
    move-result v0
    if-eqz v0, :asset
    const/16 v0, 0x2c
    invoke-virtual {p1, v0}, Ljava/lang/String;->indexOf(I)I
    move-result v0
    add-int/lit8 v0, v0, 0x1
    invoke-virtual {p1, v0}, Ljava/lang/String;->substring(I)Ljava/lang/String;
    move-result-object v0
    const/4 v1, 0x0
    invoke-static {v0, v1}, Landroid/util/Base64;->decode(Ljava/lang/String;I)[B
    move-result-object v0
    new-instance v1, Ljava/io/ByteArrayInputStream;
    invoke-direct {v1, v0}, Ljava/io/ByteArrayInputStream;-><init>([B)V
    goto :set
    :asset
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-virtual {v0}, Landroid/app/Activity;->getAssets()Landroid/content/res/AssetManager;
    move-result-object v0
    invoke-virtual {v0, p1}, Landroid/content/res/AssetManager;->open(Ljava/lang/String;)Ljava/io/InputStream;
    move-result-object v1
    :set
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-static {v0}, Landroid/app/WallpaperManager;->getInstance(Landroid/content/Context;)Landroid/app/WallpaperManager;
    move-result-object v0
    invoke-virtual {v0, v1}, Landroid/app/WallpaperManager;->setStream(Ljava/io/InputStream;)V
    invoke-virtual {v1}, Ljava/io/InputStream;->close()V
    :try_end
    .catch Ljava/lang/Exception; {:try_start .. :try_end} :failed
    const/4 v0, 0x1
    return v0
    :failed
    const/4 v0, 0x0
    return v0
.end method

# value: an ActivityInfo screen orientation (1 portrait, 0 landscape, -1 free).
.method public setOrientation(I)V
    .registers 3
    .annotation runtime Landroid/webkit/JavascriptInterface;
    .end annotation
    iput p1, p0, Lorg/quillbox/reader/ReaderBridge;->orientation:I
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    invoke-virtual {v0, p0}, Landroid/app/Activity;->runOnUiThread(Ljava/lang/Runnable;)V
    return-void
.end method

.method public run()V
    .registers 3
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBridge;->activity:Landroid/app/Activity;
    iget v1, p0, Lorg/quillbox/reader/ReaderBridge;->orientation:I
    invoke-virtual {v0, v1}, Landroid/app/Activity;->setRequestedOrientation(I)V
    return-void
.end method
