# Back on Android 13 and later: the activity's own Back (onBackPressed), which walks the page's
# history before it leaves. Created from API 33 on only (its interface is missing before).
.class public Lorg/quillbox/reader/ReaderBack;
.super Ljava/lang/Object;
.source "ReaderBack.smali"
.implements Landroid/window/OnBackInvokedCallback;

.field private final activity:Landroid/app/Activity;

.method public constructor <init>(Landroid/app/Activity;)V
    .registers 2
    invoke-direct {p0}, Ljava/lang/Object;-><init>()V
    iput-object p1, p0, Lorg/quillbox/reader/ReaderBack;->activity:Landroid/app/Activity;
    return-void
.end method

.method public onBackInvoked()V
    .registers 2
    iget-object v0, p0, Lorg/quillbox/reader/ReaderBack;->activity:Landroid/app/Activity;
    invoke-virtual {v0}, Landroid/app/Activity;->onBackPressed()V
    return-void
.end method
