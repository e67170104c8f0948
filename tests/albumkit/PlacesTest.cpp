// SPDX-License-Identifier: GPL-3.0-or-later
// Place names offline: the GPS position read from an EXIF block, and the
// nearest city of the list, checked against a search of every city.
#include "albumkit/ExifGps.h"
#include "albumkit/Places.h"

#include <geonames.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

using namespace lf::pack;

namespace {

// An EXIF (TIFF) block with a GPS IFD, in either byte order.
struct TGpsBlock {
    bool Big = false;
    std::string LatRef = "N", LonRef = "E";
    std::vector<uint32_t> Lat = {38, 1, 43, 1, 12, 100}, Lon = {9, 1, 8, 1, 0, 1};
    uint16_t RationalType = 5;

    std::string Bytes() const
    {
        std::string t = Big ? std::string("MM\0*", 4) : std::string("II*\0", 4);
        t += U32(8);
        // IFD0: one entry, the GPS IFD pointer; then the GPS IFD at 26.
        t += U16(1) + U16(0x8825) + U16(4) + U32(1) + U32(26) + U32(0);
        const uint32_t gpsAt = 26, dataAt = gpsAt + 2 + 4 * 12 + 4;
        std::string entries = U16(4), data;
        auto ascii = [&](uint16_t tag, const std::string& ref) {
            std::string v = ref + std::string(4 - ref.size(), '\0');
            entries += U16(tag) + U16(2) + U32(uint32_t(ref.size() + 1)) + v;
        };
        auto rationals = [&](uint16_t tag, const std::vector<uint32_t>& r) {
            entries += U16(tag) + U16(RationalType) + U32(uint32_t(r.size() / 2)) + U32(dataAt + uint32_t(data.size()));
            for (uint32_t v : r)
                data += U32(v);
        };
        ascii(1, LatRef);
        rationals(2, Lat);
        ascii(3, LonRef);
        rationals(4, Lon);
        return t + entries + U32(0) + data;
    }
    std::string U16(uint16_t v) const
    {
        return Big ? std::string{char(v >> 8), char(v & 255)} : std::string{char(v & 255), char(v >> 8)};
    }
    std::string U32(uint32_t v) const
    {
        return Big ? U16(uint16_t(v >> 16)) + U16(uint16_t(v)) : U16(uint16_t(v)) + U16(uint16_t(v >> 16));
    }
};

std::optional<TGpsPosition> Read(const std::string& block)
{
    return ReadExifGps(reinterpret_cast<const uint8_t*>(block.data()), block.size());
}

TEST(ExifGps, ReadsThePositionInEitherByteOrder)
{
    const double lat = 38 + 43 / 60.0 + 0.12 / 3600, lon = 9 + 8 / 60.0;
    for (bool big : {false, true}) {
        TGpsBlock b{.Big = big};
        auto p = Read(b.Bytes());
        ASSERT_TRUE(p) << big;
        EXPECT_NEAR(p->Latitude, lat, 1e-12);
        EXPECT_NEAR(p->Longitude, lon, 1e-12);
        b.LatRef = "S", b.LonRef = "W";
        p = Read(std::string("Exif\0\0", 6) + b.Bytes());
        ASSERT_TRUE(p) << "with the segment's prefix";
        EXPECT_NEAR(p->Latitude, -lat, 1e-12);
        EXPECT_NEAR(p->Longitude, -lon, 1e-12);
    }
}

// A position that is not all there, or not a position, is none: a guess
// would name the wrong place.
TEST(ExifGps, RefusesWhatIsNotAWholePosition)
{
    struct TCase {
        const char* Name;
        TGpsBlock Block;
    };
    const TCase cases[] = {
        {"no hemisphere", {.LatRef = ""}},
        {"another letter", {.LonRef = "X"}},
        {"a zero denominator", {.Lat = {38, 0, 43, 1, 0, 1}}},
        {"two rationals", {.Lon = {9, 1, 8, 1}}},
        {"north of the pole", {.Lat = {91, 1, 0, 1, 0, 1}}},
        {"past the date line", {.Lon = {180, 1, 0, 1, 1, 1}}},
        {"signed rationals", {.RationalType = 10}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Read(c.Block.Bytes())) << c.Name;

    const std::string whole = TGpsBlock{}.Bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(Read(whole.substr(0, cut))) << "cut at " << cut;
    std::string pointing = whole;
    pointing[21] = char(0xF0); // the GPS IFD's offset (its high byte), far past the end
    EXPECT_FALSE(Read(pointing));
    EXPECT_FALSE(Read("MM\0*\0\0\0\x08"));
    EXPECT_FALSE(ReadExifGps(nullptr, 0));
}

double Kilometres(double lat1, double lon1, double lat2, double lon2)
{
    const double r = std::numbers::pi / 180;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * 6371.0088 * std::asin(std::sqrt(a));
}

// Across the date line and near the pole as anywhere; nothing beyond the
// limit.
TEST(Gazetteer, NamesTheNearestCityWithinTheLimit)
{
    TGazetteer g({{"Suva, Fiji", -18.14, 178.44},
                  {"Apia, Samoa", -13.83, -171.76},
                  {"Longyearbyen, Norway", 78.22, 15.65},
                  {"Ny-Ålesund", 78.92, 11.93},
                  {"Lisbon, Portugal", 38.71667, -9.13333}});
    EXPECT_EQ(g.Size(), 5u);
    EXPECT_EQ(g.PlaceName({-18.2, 178.5}), "Suva, Fiji");
    EXPECT_EQ(g.PlaceName({-13.9, -171.7}), "Apia, Samoa");
    EXPECT_EQ(g.PlaceName({78.9, 12.3}), "Ny-Ålesund");
    EXPECT_EQ(g.PlaceName({38.7, -9.1}), "Lisbon, Portugal");
    EXPECT_EQ(g.PlaceName({-16, -175}), "") << "between the islands, far from both";
    // Just inside and just outside the limit, due north of Lisbon.
    const double degree = Kilometres(0, 0, 1, 0);
    EXPECT_EQ(g.PlaceName({38.71667 + (MaxPlaceKilometres - 1) / degree, -9.13333}), "Lisbon, Portugal");
    EXPECT_EQ(g.PlaceName({38.71667 + (MaxPlaceKilometres + 1) / degree, -9.13333}), "");
    EXPECT_EQ(TGazetteer(std::vector<TCity>{}).PlaceName({0, 0}), "");
}

// The cities as libgeonames gives them, read here on their own for the
// reference search.
std::vector<TCity> LibraryCities()
{
    std::vector<TCity> cities;
    for (int i = 0; i < geonames_get_n_cities(); ++i) {
        GeonamesCity* c = geonames_get_city(i);
        cities.push_back({PlaceText(geonames_city_get_name(c), geonames_city_get_country(c)),
                          geonames_city_get_latitude(c), geonames_city_get_longitude(c)});
        geonames_city_free(c);
    }
    return cities;
}

// The list Debian carries: known cities by their own positions, and the
// tree's answer for scattered points the same as a look at every city.
TEST(Gazetteer, TheCityListAgreesWithASearchOfEveryCity)
{
    const TGazetteer g;
    const std::vector<TCity> cities = LibraryCities();
    ASSERT_GT(cities.size(), 20000u) << "GeoNames' cities of 15,000 people or more";
    EXPECT_EQ(g.Size(), cities.size());
    EXPECT_EQ(g.PlaceName({38.7223, -9.1393}), "Lisbon, Portugal");
    EXPECT_EQ(g.PlaceName({41.1496, -8.6110}), "Porto, Portugal");
    EXPECT_EQ(g.PlaceName({48.8566, 2.3522}), "Paris, France");
    EXPECT_EQ(g.PlaceName({0, -30}), "") << "the middle of the Atlantic";

    std::mt19937 random(20260101);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180), near(-0.4, 0.4);
    int named = 0;
    for (int i = 0; i < 400; ++i) {
        // Every other point close to a city, where the answer matters.
        const TCity& city = cities[size_t(random() % cities.size())];
        const TGpsPosition p = i % 2 ? TGpsPosition{lat(random), lon(random)}
                                     : TGpsPosition{city.Latitude + near(random), city.Longitude + near(random)};
        std::string want;
        double best = MaxPlaceKilometres;
        for (const auto& c : cities)
            if (double d = Kilometres(p.Latitude, p.Longitude, c.Latitude, c.Longitude); d < best)
                best = d, want = c.Name;
        EXPECT_EQ(g.PlaceName(p), want) << p.Latitude << ", " << p.Longitude;
        named += !want.empty();
    }
    EXPECT_GT(named, 150) << "the points near cities are named";
}

} // namespace
