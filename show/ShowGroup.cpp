// SPDX-License-Identifier: GPL-3.0-or-later
#include "show/ShowGroup.h"

#include "album/AlbumBrowser.h"
#include "platform/core/Order.h"
#include "show/Show.h"

#include <algorithm>

namespace lf {

namespace {

// The album's order without its photos: navigation moves the index and
// loads nothing (a view of 0 x 0 makes the one load of its construction a
// header's read).
class TOrderBrowser final : public TAlbumBrowser {
public:
    TOrderBrowser(const std::string& albumFile, int32_t width, int32_t height) : TAlbumBrowser(albumFile, 0, 0)
    {
        SetViewSize(width, height); // landscape or not: the slides
    }
    void ShowPhoto() override {}
};

// Draws of the random order that repeat a slide already dealt in a round
// are drawn again up to this many times.
constexpr int RandomRedraws = 16;

} // namespace

TShowGroup::TShowGroup(const std::string& albumFile, const TSettings& settings, int32_t width, int32_t height)
    : FOrder(std::make_unique<TOrderBrowser>(albumFile, width, height))
{
    FOrder->SetPhotoOrder(settings.PhotoSeq);
}

TShowGroup::~TShowGroup() = default;

TShowGroup::TMember* TShowGroup::Find(TShow& show)
{
    auto at = std::find_if(FMembers.begin(), FMembers.end(), [&](const TMember& m) { return m.Show == &show; });
    return at == FMembers.end() ? nullptr : &*at;
}

TSlide TShowGroup::NextSlide(const std::vector<TSlide>& dealt)
{
    const bool random = FOrder->GetPhotoOrder() == OrderCode(TOrder::Random);
    const bool enough = FOrder->SlideCount() > int32_t(dealt.size());
    for (int draw = 0;; ++draw) {
        FOrder->Advance();
        const TSlide slide = FOrder->CurrentSlide();
        if (!random || !enough || draw >= RandomRedraws || std::find(dealt.begin(), dealt.end(), slide) == dealt.end())
            return slide;
    }
}

int32_t TShowGroup::Join(TShow& show)
{
    std::lock_guard lock(FMutex);
    if (Find(show))
        return -1;
    if (FMembers.empty()) {
        FMembers.push_back({&show});
        FShown = {FOrder->CurrentSlide()};
        return -1;
    }
    const TSlide slide = NextSlide(FShown);
    FShown.push_back(slide);
    FMembers.push_back({&show});
    FMembers.back().Slide = slide;
    return slide.First;
}

void TShowGroup::Leave(TShow& show)
{
    std::lock_guard lock(FMutex);
    auto at = std::find_if(FMembers.begin(), FMembers.end(), [&](const TMember& m) { return m.Show == &show; });
    if (at == FMembers.end())
        return;
    FMembers.erase(at);
    // Those left may all be waiting for the one that went.
    DealIfAllArrived();
    EndLoadIfAllLoaded();
    FChanged.notify_all();
}

void TShowGroup::Wake()
{
    std::lock_guard lock(FMutex);
    FChanged.notify_all();
}

void TShowGroup::DealIfAllArrived()
{
    if (FMembers.empty() || !std::all_of(FMembers.begin(), FMembers.end(), [](const TMember& m) { return m.Arrived; }))
        return;
    const bool random = FOrder->GetPhotoOrder() == OrderCode(TOrder::Random);
    FShown.clear();
    for (TMember& m : FMembers) {
        const TSlide slide = NextSlide(FShown);
        FShown.push_back(slide);
        // A slide that stays (a lone one in forward order) is not reloaded;
        // the random order reloads even the same one, as a show alone does.
        const bool stays = slide == m.Slide && !random;
        m.Photo = stays ? -1 : slide.First;
        m.Loading = !stays;
        m.Slide = slide;
        m.Arrived = false;
    }
    ++FDeals;
    FChanged.notify_all();
}

void TShowGroup::EndLoadIfAllLoaded()
{
    if (std::any_of(FMembers.begin(), FMembers.end(), [](const TMember& m) { return m.Loading; }))
        return;
    ++FLoads;
    FChanged.notify_all();
}

int32_t TShowGroup::Deal(TShow& show)
{
    std::unique_lock lock(FMutex);
    TMember* member = Find(show);
    if (!member)
        return -1;
    const uint64_t round = FDeals;
    member->Arrived = true;
    DealIfAllArrived();
    FChanged.wait(lock, [&] { return FDeals != round || show.Ending(); });
    member = Find(show); // members may have come and gone meanwhile
    if (!member)
        return -1;
    if (FDeals == round) {
        member->Arrived = false; // ending: it waits for no deal any more
        return -1;
    }
    return member->Photo;
}

void TShowGroup::Loaded(TShow& show)
{
    std::unique_lock lock(FMutex);
    TMember* member = Find(show);
    if (!member || !member->Loading)
        return;
    const uint64_t round = FLoads;
    member->Loading = false;
    EndLoadIfAllLoaded();
    FChanged.wait(lock, [&] { return FLoads != round || show.Ending(); });
}

} // namespace lf
