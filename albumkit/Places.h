// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Place names offline: the city nearest a photo's GPS position, from a list
// on this machine, never from a service. The list is GeoNames' cities (of
// 15,000 people or more, some 24,000 of them) as Debian's libgeonames
// carries it; its data are geonames.org's, under CC-BY-4.0.
//
// The search is a k-d tree over the cities as points on the unit sphere:
// the straight line between two such points grows with the distance along
// the Earth's surface, so the nearest point is the nearest city, at the
// poles and across the date line as anywhere. The tree is an array sorted
// in place (the median of each range at its middle, split by x, y and z in
// turn), made once per pack; a search visits a few dozen cities.
#include "albumkit/ExifGps.h"

#include <array>
#include <string>
#include <vector>

namespace lf::pack {

// Farther than this from every city, a photo has no place: a city a day's
// walk away names where it was not taken.
constexpr double MaxPlaceKilometres = 50;

struct TCity {
    std::string Name; // as captions show it: "Lisbon, Portugal"
    double Latitude = 0, Longitude = 0;
};

class TGazetteer {
public:
    // Libgeonames' list, its names in English (the library's own names,
    // whatever the user's locale), so that an album's places do not depend
    // on who packed it.
    TGazetteer();
    explicit TGazetteer(std::vector<TCity> cities);

    // The name of the city nearest Position within MaxPlaceKilometres;
    // empty when there is none. Any thread, once made.
    std::string PlaceName(const TGpsPosition& position) const;
    size_t Size() const { return FNodes.size(); }

private:
    struct TNode {
        std::array<double, 3> Point;
        size_t City;
    };
    void Build(size_t begin, size_t end, int axis);
    void Search(size_t begin, size_t end, int axis, const std::array<double, 3>& point, size_t& best,
                double& bestDistance) const;

    std::vector<std::string> FNames;
    std::vector<TNode> FNodes;
};

// "Lisbon" in "Portugal" as "Lisbon, Portugal", cut to fit a caption; the
// name alone where the country is none or the same (a city state).
std::string PlaceText(const std::string& city, const std::string& country);

} // namespace lf::pack
