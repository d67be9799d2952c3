#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "tests/support/WayfelTest.h"

namespace {

// The map vendor's published signing example; its key holds both '-' and '_'.
constexpr const char* kVendorExampleSecret = "vNIXE0xscrmjlyV-12Nj_BvUPaw=";

double single(double value) {
    return static_cast<double>(static_cast<float>(value));
}

std::string printfCoordinate(double latitude, double longitude) {
    char buffer[800];
    std::snprintf(buffer, sizeof buffer, "%f,%f", latitude, longitude);
    return buffer;
}

class CoordinateTextTest : public WayfelTest {};

// Restores the C locale however the test ends.
class ScopedCLocale {
public:
    ScopedCLocale() : m_global(std::locale()) {}
    ~ScopedCLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(m_global);
    }

private:
    std::locale m_global;
};

struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

void expectLocaleFreeTexts() {
    EXPECT_EQ(stringWithCLLocationCoordinate({51.507351, -0.127758}), "51.507351,-0.127758");
    CLLocationCoordinate2D c = coordinateValue(" 51.5 , -0.12");
    EXPECT_EQ(c.latitude, 51.5);
    EXPECT_EQ(c.longitude, single(-0.12));
    EXPECT_EQ(stringWithCoordinateBounds(coordinateBoundsValue("1.5,2.5,3.5,4.5")),
              "1.500000,2.500000,3.500000,4.500000");
}

}  // namespace

TEST_F(CoordinateTextTest, WritesSixDecimalsExactlyAsPrintf) {
    const std::pair<CLLocationCoordinate2D, const char*> cases[] = {
        {{0, 0}, "0.000000,0.000000"},
        {{-33.8688, 151.2093}, "-33.868800,151.209300"},
        {{51.507351, -0.127758}, "51.507351,-0.127758"},
        {{0.0078125, -0.0000004}, "0.007812,-0.000000"},  // a tie rounds to even; the sign stays
        {{NAN, -INFINITY}, "nan,-inf"},
    };
    for (const auto& [c, text] : cases) {
        EXPECT_EQ(stringWithCLLocationCoordinate(c), text);
    }
    for (double value : {1e300, -1.7976931348623157e308, 123.4567895, 2.5e-7, 89.9999995, -0.0, 4.9e-324}) {
        EXPECT_EQ(stringWithCLLocationCoordinate({value, -value}), printfCoordinate(value, -value)) << value;
    }
}

TEST_F(CoordinateTextTest, ReadsLikeThePlatformFloatReading) {
    struct Case {
        const char* text;
        double latitude, longitude;
    };
    const Case cases[] = {
        {"51.507351,-0.127758", single(51.507351), single(-0.127758)},
        {" 51.5 , -0.12", 51.5, single(-0.12)},  // the space after 51.5 ends the latitude
        {"\t\n\v\f\r12.5,\r -7", 12.5, -7},
        {"+5,-.5", 5, -0.5},
        {"5.,.25", 5, 0.25},
        {"12.5abc,7.25xyz", 12.5, 7.25},
        {"1,2,3", 1, 2},        // a second comma ends the longitude
        {"north,south", 0, 0},  // no number reads as 0
        {",7", 0, 7},
        {"5e,5e+3x", 5, 5000},  // an exponent needs a digit
        {"2.5E-1,-1e+1", 0.25, -10},
        {"-,.", 0, 0},
        {"0x10,1", 0, 1},        // no hexadecimal
        {"1e999,-1e999", 0, 0},  // beyond single precision: no number, never infinity
        {"3.4e38,3.5e38", single(3.4e38), 0},
        {"nan,inf", 0, 0},
        {"1e-50,1e-40", 0, single(1e-40)},
        {"\xef\xbc\x95\xef\xbc\x91,\xe2\x88\x92"
         "1",
         0, 0},  // full-width digits, U+2212 minus
        {"00000000000000000000000000000000001.5,1234567890123456789", 1.5, single(1234567890123456789.0)},
    };
    for (const auto& c : cases) {
        CLLocationCoordinate2D read = coordinateValue(c.text);
        EXPECT_EQ(read.latitude, c.latitude) << "\"" << c.text << "\"";
        EXPECT_EQ(read.longitude, c.longitude) << "\"" << c.text << "\"";
    }
    EXPECT_TRUE(std::signbit(coordinateValue("-0,0").latitude));
}

// Plain decimals take a shorter road than the general reader: it must give
// what the general reader gives, halfway cases included.
TEST_F(CoordinateTextTest, PlainDecimalsReadAsTheGeneralReaderReadsThem) {
    const auto general = [](const std::string& text) {
        float value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
        return static_cast<double>(value);
    };
    std::vector<std::string> texts = {
        // Fifteen digits whose nearest double lies exactly halfway between two floats.
        "9.38398027420044",
        "-9.42706823348999",
        "5.06576132774353",
        "3.06700336933136",
        // Exactly halfway: ties go to the even float.
        "16777217",
        "16777219",
        "33554434",
        "0.000000000000001",
        "999999999999999",
        "99999999999999.9",
        "0.1",
        "0.7",
        "51.471889",
        "-0.202956",
        "180",
        "0",
        "0.0",
        "8388608.5",
        "8388609.5",
    };
    // Every six-decimal coordinate on a fine stride across the globe, and texts of random digits.
    for (long micro = -180000000; micro <= 180000000; micro += 7919) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%ld.%06ld", micro / 1000000, std::labs(micro % 1000000));
        texts.push_back(buffer);
    }
    std::mt19937_64 random(20261213);
    for (int n = 0; n < 20000; ++n) {
        const int length = 1 + static_cast<int>(random() % 15);
        std::string text;
        for (int d = 0; d < length; ++d) {
            text += static_cast<char>('0' + random() % 10);
        }
        text.insert(random() % (text.size() + 1), ".");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const bool negative = text.front() == '-';
        const double expected = negative ? -general(text.substr(1)) : general(text);
        const CLLocationCoordinate2D read = coordinateValue(text + "," + text);
        ASSERT_EQ(read.latitude, expected) << text;
        ASSERT_EQ(read.longitude, expected) << text;
        ASSERT_EQ(std::signbit(read.latitude), negative) << text;
    }
}

TEST_F(CoordinateTextTest, KeepsAboutSevenSignificantDigits) {
    CLLocationCoordinate2D c = coordinateValue(stringWithCLLocationCoordinate({51.507351, -122.406417}));
    EXPECT_NEAR(c.latitude, 51.50735092, 5e-9);
    EXPECT_NEAR(c.longitude, -122.40641785, 5e-9);
    EXPECT_EQ(stringWithCLLocationCoordinate(c), "51.507351,-122.406418");
}

TEST_F(CoordinateTextTest, TextWithoutCommaReadsAsOriginWithALogLine) {
    for (const char* text : {"", "51.507351", "51.507351;-0.127758"}) {
        Log::clear();
        CLLocationCoordinate2D c = coordinateValue(text);
        EXPECT_EQ(c, CLLocationCoordinate2D({0, 0})) << text;
        EXPECT_TRUE(Log::contains("no comma")) << text;
    }
}

TEST_F(CoordinateTextTest, BoundsTextRoundTrips) {
    CoordinateBounds london({51.28, -0.489}, {51.686, 0.236});
    std::string text = stringWithCoordinateBounds(london);
    EXPECT_EQ(text, "51.280000,-0.489000,51.686000,0.236000");
    // Reading goes through single precision once; after that the text is stable.
    std::string reread = stringWithCoordinateBounds(coordinateBoundsValue(text));
    EXPECT_EQ(reread, "51.279999,-0.489000,51.686001,0.236000");
    EXPECT_EQ(stringWithCoordinateBounds(coordinateBoundsValue(reread)), reread);

    CoordinateBounds pacific({-10, 170}, {10, -170});
    EXPECT_EQ(stringWithCoordinateBounds(pacific), "-10.000000,170.000000,10.000000,-170.000000");
    EXPECT_EQ(coordinateBoundsValue(stringWithCoordinateBounds(pacific)), pacific);
}

TEST_F(CoordinateTextTest, ReadsBoundsFromTheFirstFourParts) {
    struct Case {
        const char* text;
        CoordinateBounds expected;
    };
    const Case cases[] = {
        {"1,2,3,4", CoordinateBounds({1, 2}, {3, 4})},
        {"1,2,3,4,5,6", CoordinateBounds({1, 2}, {3, 4})},
        {"1,2,3,4,", CoordinateBounds({1, 2}, {3, 4})},
        {"1,2,3,", CoordinateBounds({1, 2}, {3, 0})},   // four parts, the last empty
        {"3,4,1,2", CoordinateBounds({1, 2}, {3, 4})},  // corners given the wrong way round
        {"-10,170,10,-170", CoordinateBounds({-10, 170}, {10, -170})},
        {" 1 ,x,3e0,4y", CoordinateBounds({1, 0}, {3, 4})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coordinateBoundsValue(c.text), c.expected) << c.text;
    }
    EXPECT_FALSE(Log::contains("parts"));
}

TEST_F(CoordinateTextTest, ShortBoundsTextGivesZeroBoundsWithALogLine) {
    for (const char* text : {"", "1", "1,2", "1,2,3"}) {
        Log::clear();
        CoordinateBounds bounds = coordinateBoundsValue(text);
        EXPECT_EQ(bounds, CoordinateBounds({0, 0}, {0, 0})) << text;
        EXPECT_TRUE(bounds.isValid()) << text;
        EXPECT_TRUE(Log::contains("of 4 parts")) << text;
    }
}

TEST_F(CoordinateTextTest, TextsIgnoreTheProcessLocale) {
    ScopedCLocale restore;
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    expectLocaleFreeTexts();

    bool found = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name)) {
            found = true;
            break;
        }
    }
    if (!found) {
        GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE.UTF-8)";
    }
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    expectLocaleFreeTexts();
}

TEST_F(CoordinateTextTest, SignsTheVendorsPublishedExample) {
    EXPECT_EQ(
        signURLPathAndQuery("/maps/api/geocode/json?address=New+York&client=clientID", kVendorExampleSecret),
        "chaRF2hTJKOScPr-RQCEhZbSzIE=");
}

TEST_F(CoordinateTextTest, BuildsTheSignedStreetViewURL) {
    // Signature made outside this code base, with the key bytes
    // bcd217134c6c72b9a397257ed76363fc1bd43dac (the secret, base64-decoded after '-' -> '+', '_' -> '/'):
    //   printf '%s' '/maps/api/streetview?location=51.507351,-0.127758&size=320x200&key=test-browser_key'
    //     | openssl dgst -sha1 -mac HMAC -macopt hexkey:bcd217134c6c72b9a397257ed76363fc1bd43dac -binary
    //     | base64 | tr '+/' '-_'
    // and checked with python3's hmac and base64.urlsafe_b64decode/urlsafe_b64encode.
    // The built-in host, which the fixture otherwise points at this machine: the URL is only written.
    Settings::resetShared();
    EXPECT_EQ(streetViewURLStringWithSize({320.7, 200.2}, {51.507351, -0.127758}, "test-browser_key",
                                          kVendorExampleSecret),
              "https://maps.googleapis.com/maps/api/streetview?location=51.507351,-0.127758&size=320x200"
              "&key=test-browser_key&signature=cUEtpQHs0CCnPuzY7rt78x3HZLo=");
}

TEST_F(CoordinateTextTest, TruncatesSizesTowardZeroAndClampsAbsurdOnes) {
    const std::pair<CGSize, const char*> cases[] = {
        {{320.7, 200.2}, "&size=320x200&"},
        {{0.9, -0.9}, "&size=0x0&"},
        {{-3.9, 1e30}, "&size=-3x9223372036854775807&"},
        {{NAN, -INFINITY}, "&size=0x-9223372036854775808&"},
    };
    for (const auto& [size, expected] : cases) {
        std::string url = streetViewURLStringWithSize(size, {1, 2}, "k", kVendorExampleSecret);
        EXPECT_NE(url.find(expected), std::string::npos) << url;
    }
}

TEST_F(CoordinateTextTest, TakesTheWebServicesHostFromSettings) {
    Settings::shared().set("hosts.mapVendorWebServices", "https://maps.example.test/");
    std::string url = streetViewURLStringWithSize({10, 10}, {1, 2}, "k", kVendorExampleSecret);
    EXPECT_EQ(url.rfind("https://maps.example.test/maps/api/streetview?location=1.000000,2.000000&", 0), 0u)
        << url;
}

TEST_F(CoordinateTextTest, SecretThatDoesNotDecodeGivesNoURLAndNeverLogsIt) {
    for (const char* secret : {"", "not base64!", "vNIXE0xscrmjlyV-12Nj_BvUPaw",
                               "vNIXE0xscrmjlyV-12Nj_BvUP=aw", "vNIXE0xscrmjlyV 12Nj_BvUPaw="}) {
        Log::clear();
        EXPECT_EQ(streetViewURLStringWithSize({320, 200}, {51.5, -0.1}, "k", secret), "") << secret;
        EXPECT_EQ(signURLPathAndQuery("/maps/api/streetview?location=0,0", secret), "") << secret;
        EXPECT_TRUE(Log::contains("not signed")) << secret;
        if (*secret) {
            EXPECT_FALSE(Log::contains(secret)) << secret;
        }
    }
}
