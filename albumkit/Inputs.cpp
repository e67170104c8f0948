// SPDX-License-Identifier: GPL-3.0-or-later
#include "albumkit/Inputs.h"

#include "albumkit/AlbumInput.h"
#include "albumkit/PackError.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lf::pack {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A folder by its identity, so that a link back up the tree is entered once.
using TFolderId = std::pair<dev_t, ino_t>;

// Lists a folder in natural name order, subfolders included with Recursive.
void ListFolder(const std::string& dir, bool recursive, std::vector<std::string>& photos,
                std::vector<std::string>& skipped, std::set<TFolderId>& entered)
{
    struct stat self;
    if (::stat(dir.c_str(), &self) == 0 && !entered.insert({self.st_dev, self.st_ino}).second)
        return;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        throw EPackError("cannot read the folder " + dir + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(d))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end(), NaturalLess);
    std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const auto& name : names) {
        std::string path = prefix + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            continue; // a dangling link
        if (S_ISDIR(st.st_mode)) {
            if (recursive)
                ListFolder(path, true, photos, skipped, entered);
        } else if (S_ISREG(st.st_mode) && LooksLikeImage(path)) {
            photos.push_back(path);
        } else {
            skipped.push_back(path);
        }
    }
}

std::string FormatTime(time_t t)
{
    struct tm local;
    char text[32] = "";
    if (::localtime_r(&t, &local))
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
    return text;
}

// A date as cameras write it: digits in the right places.
bool IsExifDate(const std::string& d)
{
    if (d.size() != 19)
        return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i == 4 || i == 7 ? d[i] != ':' : i == 10 ? d[i] != ' ' : i == 13 || i == 16 ? d[i] != ':' : !IsDigit(d[i]))
            return false;
    return d != "0000:00:00 00:00:00";
}

std::string ExifDate(const std::string& path)
{
    TBytes head;
    {
        auto stream = OpenInput(path);
        head.resize(size_t(std::min<int64_t>(stream->Size(), 256 << 10)));
        int32_t n = stream->Read(head.data(), int32_t(head.size()));
        head.resize(size_t(std::max(n, 0)));
    }
    // Only what the packer takes as a photo goes to libvips: its other
    // loaders (documents, vector graphics) are no business of a date sort.
    if (!LooksLikeImage(head.data(), head.size()))
        return {};
    if (head[0] == 0xFF && head[1] == 0xD8) {
        // The EXIF block sits at the start of a JPEG: our first 256 KiB
        // nearly always hold it; when they do not (a header cut inside a
        // segment, or larger than that), libvips reads the whole header.
        head.push_back(0xFF), head.push_back(0xD9);
        try {
            if (auto header = ReadJpegHeader(head))
                return header->Exif.DateTimeOriginal;
        } catch (const std::exception&) {
        }
    }
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    std::string date;
    if (image) {
        const void* exif = nullptr;
        size_t size = 0;
        if (vips_image_get_typeof(image, "exif-data") && vips_image_get_blob(image, "exif-data", &exif, &size) == 0)
            date = ReadExif(static_cast<const uint8_t*>(exif), size).DateTimeOriginal;
        g_object_unref(image);
    }
    vips_error_clear();
    return date;
}

} // namespace

std::unique_ptr<TFileStream> OpenInput(const std::string& path)
{
    // Opening a pipe for reading waits for a writer: refuse it first.
    struct stat before;
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        throw EPackError(path + " is not a regular file");
    auto stream = std::make_unique<TFileStream>(path, TFileMode::OpenRead);
    struct stat st;
    if (::fstat(stream->Handle(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EPackError(path + " is not a regular file");
    return stream;
}

TBytes ReadInput(const std::string& path)
{
    auto stream = OpenInput(path);
    int64_t size = stream->Size();
    if (size >= int64_t(1) << 31) // a block's size is a signed 32-bit count
        throw EPackError(path + " is larger than 2 GiB");
    TBytes bytes(static_cast<size_t>(size));
    stream->ReadBuffer(bytes.data(), int32_t(size));
    return bytes;
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Compare the values: leading zeros aside, the longer run is larger.
            size_t zi = i, zj = j;
            while (zi + 1 < ei && a[zi] == '0')
                ++zi;
            while (zj + 1 < ej && b[zj] == '0')
                ++zj;
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj;
            int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0)
                return c < 0;
            i = ei, j = ej;
            continue;
        }
        if (a[i] != b[j])
            return (unsigned char)a[i] < (unsigned char)b[j];
        ++i, ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal but for leading zeros: any fixed order
}

bool LooksLikeImage(const std::string& path)
{
    uint8_t head[16] = {};
    try {
        auto stream = OpenInput(path);
        int32_t n = stream->Read(head, sizeof head);
        return LooksLikeImage(head, size_t(std::max(n, 0)));
    } catch (const std::exception&) {
        return false;
    }
}

bool LooksLikeImage(const uint8_t* head, size_t size)
{
    if (size < 12)
        return false;
    auto is = [&](size_t at, const char* text) { return std::memcmp(head + at, text, std::strlen(text)) == 0; };
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return true;
    if (is(0, "\x89PNG\r\n\x1a\n") || (is(0, "RIFF") && is(8, "WEBP")))
        return true;
    if (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)
        return true;
    static const char* const Brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                         "hevm", "hevs", "mif1", "msf1", "avif"};
    if (is(4, "ftyp"))
        for (const char* brand : Brands)
            if (is(8, brand))
                return true;
    return false;
}

std::vector<TPhotoSource> CollectPhotos(const std::vector<std::string>& args, const TInputOptions& options,
                                        std::vector<std::string>& skipped, std::vector<TAlbumSource>* albums)
{
    std::vector<TPhotoSource> photos;
    for (const auto& arg : args) {
        struct stat st;
        std::set<TFolderId> entered;
        if (::stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::vector<std::string> listed;
            ListFolder(arg, options.Recursive, listed, skipped, entered);
            for (auto& path : listed)
                photos.push_back({std::move(path)});
        } else if (::stat(arg.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            throw EPackError(arg + " is not a regular file"); // a pipe or a device would never end
        } else if (auto album = LooksLikeImage(arg) ? std::nullopt : ReadAlbumInput(arg)) {
            TPresentation presentation = ReadAlbumInputPresentation(arg, *album);
            for (size_t i = 0; i < album->Photos.size(); ++i)
                photos.push_back({arg, true, album->Photos[i], presentation.Caption,
                                  i < presentation.Captions.size() ? presentation.Captions[i] : std::string(), 0,
                                  i < presentation.Places.size() ? presentation.Places[i] : std::string()});
            if (albums)
                albums->push_back({arg, std::move(*album), std::move(presentation)});
        } else {
            photos.push_back({arg}); // read, and refused if need be, when converted
        }
    }
    // A stored photo sorts by its album file: the album's photos stay together in their order.
    if (options.Sort == TPhotoSort::Name) {
        std::stable_sort(photos.begin(), photos.end(),
                         [](const auto& a, const auto& b) { return NaturalLess(a.Path, b.Path); });
    } else if (options.Sort == TPhotoSort::Date) {
        std::vector<std::pair<std::string, TPhotoSource>> dated;
        for (auto& p : photos)
            dated.emplace_back(PhotoDate(p.Path), std::move(p));
        std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < photos.size(); ++i)
            photos[i] = std::move(dated[i].second);
    }
    return photos;
}

std::string ExifOriginalDate(const std::string& path)
{
    std::string date = ExifDate(path);
    return IsExifDate(date) ? date : std::string();
}

std::string PhotoDate(const std::string& path)
{
    std::string date = ExifOriginalDate(path);
    if (!date.empty())
        return date;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw EPackError("cannot read " + path + ": " + std::strerror(errno));
    return FormatTime(st.st_mtime);
}

} // namespace lf::pack
