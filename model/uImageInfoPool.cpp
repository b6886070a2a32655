/*
 * Keeps the magazine's pages alive in one owning vector and mirrors them as raw pointers in a
 * second, so callers can walk them in insertion order without touching ownership. Both vectors
 * grow in put and empty together in Clear, which first signals listeners so that they can drop
 * their pointers. ImagePool creates the shared pool on demand, and a call after FreeImagePool
 * builds a new, empty one.
 */
#include "uImageInfoPool.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

void TImageInfo::Copy(const TImageInfo &source)
{
    FresourceType = source.FresourceType;
    FresourceFile = source.FresourceFile;
    FresourceIndex = source.FresourceIndex;
    FsearchText = source.FsearchText;
    FembeddedInfos.Copy(source.FembeddedInfos);
}

bool TImageInfo::pictureMissing() const
{
    // A relative path would be looked up in whatever folder the program runs in.
    return FresourceImage.isEmpty() || QDir::isRelativePath(FresourceImage) || !QFileInfo(FresourceImage).isFile();
}

TImageInfoPool::~TImageInfoPool()
{
    // Must run here: the signal needs a live TImageInfoPool, and the members are gone before the
    // QObject base is destroyed.
    Clear();
}

TImageInfo *TImageInfoPool::put(std::unique_ptr<TImageInfo> page)
{
    if (!page)
        return nullptr;
    TImageInfo *raw = page.get();
    FimageInfos.push_back(std::move(page));
    Flist.push_back(raw);
    return raw;
}

bool TImageInfoPool::contains(const TImageInfo *page) const
{
    // Compares addresses without dereferencing page; null is never found because put refuses it.
    return std::find(Flist.begin(), Flist.end(), page) != Flist.end();
}

void TImageInfoPool::Clear()
{
    if (FimageInfos.empty())
        return;
    emit aboutToClear();
    Flist.clear();
    // Pages may still run GIF timers; they stop as their object lists go.
    FimageInfos.clear();
}

namespace {
std::unique_ptr<TImageInfoPool> &ProgramPool()
{
    static std::unique_ptr<TImageInfoPool> pool;
    return pool;
}
} // namespace

TImageInfoPool &ImagePool()
{
    auto &pool = ProgramPool();
    if (!pool)
        pool = std::make_unique<TImageInfoPool>();
    return *pool;
}

void FreeImagePool()
{
    ProgramPool().reset();
}

std::unique_ptr<TImageInfo> MakePageRecord(const QString &imagePath, int index, qint32 resourceType,
                                           const QString &sourceFile)
{
    auto page = std::make_unique<TImageInfo>();
    page->setResourceImage(imagePath);
    // Without a source file the index and resourceType arguments are ignored.
    if (sourceFile.isEmpty()) {
        page->setResourceType(kPageFromImage);
        page->setResourceFile(imagePath);
        page->setResourceIndex(0);
    } else {
        page->setResourceType(resourceType);
        page->setResourceFile(sourceFile);
        page->setResourceIndex(index);
    }
    return page;
}
