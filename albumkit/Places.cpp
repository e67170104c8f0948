// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Places.h"

#include "album/AlbumExtension.h"

#include <geonames.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <locale.h>
#include <numbers>

namespace lf::pack {

namespace {

// Finds the listed city nearest a position. The constructor turns each usable city into a point on
// the unit sphere and Build orders the points into a tree without links; PlaceName converts the
// position the same way and Search walks that array. Build and Search must pick the same middle
// and turn the axes in the same order, since the nodes record neither. Distances stay squared
// throughout, and nothing changes after construction.
constexpr double EarthKilometres = 6371.0088; // the mean radius

// Angles come in degrees: latitude 0, longitude 90 gives (0, 1, 0) but for rounding, and
// longitudes 180 and -180 give the same point.
std::array<double, 3> OnSphere(double latitude, double longitude)
{
    const double la = latitude * std::numbers::pi / 180, lo = longitude * std::numbers::pi / 180;
    return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}

double Squared(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// The calling thread in the C locale while it lives: the library names
// its cities in the messages locale's language, and an album's place names
// must not depend on who packed it.
class TCLocale {
public:
    // FLocale is declared before FOld and so is set first, as FOld's initialiser needs. When the
    // locale cannot be made, the thread keeps its own and the destructor does nothing.
    TCLocale() : FLocale(::newlocale(LC_ALL_MASK, "C", locale_t(0))), FOld(FLocale ? ::uselocale(FLocale) : nullptr) {}
    ~TCLocale()
    {
        // The old locale goes back before the new one is freed: a locale still in use by a thread
        // must not be freed.
        if (FLocale) {
            ::uselocale(FOld);
            ::freelocale(FLocale);
        }
    }
    TCLocale(const TCLocale&) = delete;
    TCLocale& operator=(const TCLocale&) = delete;

private:
    locale_t FLocale, FOld;
};

std::vector<TCity> GeonamesCities()
{
    const TCLocale english;
    std::vector<TCity> cities;
    const int count = geonames_get_n_cities();
    // A negative count would turn into a huge size_t and make reserve throw.
    cities.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        GeonamesCity* city = geonames_get_city(i);
        if (!city)
            continue;
        const char* name = geonames_city_get_name(city);
        const char* country = geonames_city_get_country(city);
        // The caption text is built before the city is freed, so no pointer obtained from it is
        // used afterwards.
        cities.push_back({PlaceText(name ? name : "", country ? country : ""), geonames_city_get_latitude(city),
                          geonames_city_get_longitude(city)});
        geonames_city_free(city);
    }
    return cities;
}

} // namespace

std::string PlaceText(const std::string& city, const std::string& country)
{
    return CleanCaption(country.empty() || country == city ? city : city + ", " + country);
}

TGazetteer::TGazetteer() : TGazetteer(GeonamesCities()) {}

TGazetteer::TGazetteer(std::vector<TCity> cities)
{
    for (auto& c : cities) {
        // A NaN coordinate would break the ordering that nth_element relies on, and an empty name
        // would read as no place found.
        if (c.Name.empty() || !std::isfinite(c.Latitude) || !std::isfinite(c.Longitude))
            continue;
        // The index is taken before the name is appended, so it is that name's own. Build reorders
        // the nodes but not the names, and this index keeps them linked.
        FNodes.push_back({OnSphere(c.Latitude, c.Longitude), FNames.size()});
        FNames.push_back(std::move(c.Name));
    }
    Build(0, FNodes.size(), 0);
}

void TGazetteer::Build(size_t begin, size_t end, int axis)
{
    if (end - begin < 2)
        return;
    // Five nodes from 0 split at 2, leaving [0, 2) and [3, 5). Nodes equal to the median on this
    // axis may land on either side.
    const size_t middle = begin + (end - begin) / 2;
    std::nth_element(FNodes.begin() + long(begin), FNodes.begin() + long(middle), FNodes.begin() + long(end),
                     [axis](const TNode& a, const TNode& b) { return a.Point[size_t(axis)] < b.Point[size_t(axis)]; });
    Build(begin, middle, (axis + 1) % 3);
    Build(middle + 1, end, (axis + 1) % 3);
}

void TGazetteer::Search(size_t begin, size_t end, int axis, const std::array<double, 3>& point, size_t& best,
                        double& bestDistance) const
{
    if (begin >= end)
        return;
    const size_t middle = begin + (end - begin) / 2;
    const TNode& node = FNodes[middle];
    const double d = Squared(node.Point, point);
    // Strictly nearer: a city exactly at the limit does not count, and of two equally near the
    // first one visited stays.
    if (d < bestDistance)
        bestDistance = d, best = middle;
    const double across = point[size_t(axis)] - node.Point[size_t(axis)];
    const int next = (axis + 1) % 3;
    // The side the point lies on first; the other only when the splitting
    // plane is nearer than the best so far.
    if (across < 0) {
        Search(begin, middle, next, point, best, bestDistance);
        // No point beyond the plane is nearer than the plane itself. With across 0.1 and a best of
        // 0.005, 0.01 is not less, so that half is skipped. The best is read after the first
        // search, which may have lowered it.
        if (across * across < bestDistance)
            Search(middle + 1, end, next, point, best, bestDistance);
    } else {
        Search(middle + 1, end, next, point, best, bestDistance);
        if (across * across < bestDistance)
            Search(begin, middle, next, point, best, bestDistance);
    }
}

std::string TGazetteer::PlaceName(const TGpsPosition& position) const
{
    // The chord of MaxPlaceKilometres along the surface, squared: nothing
    // farther counts.
    const double chord = 2 * std::sin(MaxPlaceKilometres / EarthKilometres / 2);
    // 50 km gives a chord of about 0.00785, squared about 0.0000616. Starting from the limit also
    // prunes the search before any city is found.
    double bestDistance = chord * chord;
    // One past the last node stands for none found, which also covers an empty list.
    size_t best = FNodes.size();
    Search(0, FNodes.size(), 0, OnSphere(position.Latitude, position.Longitude), best, bestDistance);
    return best < FNodes.size() ? FNames[FNodes[best].City] : std::string();
}

} // namespace lf::pack
