// The venue's start options as an operator writes them: URLs taken apart,
// refusals in one line that never repeat a password, and the password kept
// off the command line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/StartOptions.h"

namespace {

StartOptionsResult Parse(std::vector<std::string> args)
{
    return ParseStartOptions(args, false);
}

TEST(VenueOptions, BrokerUrlsGiveHostPortTlsAndUser)
{
    struct Case {
        const char* pszUrl;
        bool bTls;
        const char* pszHost;
        int nPort;
        const char* pszUser;
    } const cases[] = {
        {"mqtt://broker.local", false, "broker.local", 1883, ""},
        {"mqtts://broker.local", true, "broker.local", 8883, ""},
        {"mqtt://10.0.0.7:1884/", false, "10.0.0.7", 1884, ""},
        {"mqtts://kiosk@hall-2.example:443", true, "hall-2.example", 443, "kiosk"},
        {"mqtt://[::1]:1885", false, "::1", 1885, ""},
    };
    for (const Case& c : cases) {
        const StartOptionsResult result = Parse({"--mqtt", c.pszUrl});
        ASSERT_EQ(result.strError, "") << c.pszUrl;
        const VenueOptions& venue = result.options.venue;
        EXPECT_TRUE(venue.bMqtt);
        EXPECT_EQ(venue.mqtt.bTls, c.bTls) << c.pszUrl;
        EXPECT_EQ(venue.mqtt.strHost, c.pszHost) << c.pszUrl;
        EXPECT_EQ(venue.mqtt.nPort, c.nPort) << c.pszUrl;
        EXPECT_EQ(venue.MqttUser(), c.pszUser) << c.pszUrl;
    }
    // --mqtt-user wins over the URL's, and the = form works for every option.
    const StartOptionsResult result =
        Parse({"--mqtt=mqtt://a@b", "--mqtt-user=c", "--mqtt-id=hall2", "--mqtt-prefix", "museum/quado",
               "--mqtt-discovery", "--metrics-file", "/tmp/q.prom"});
    ASSERT_EQ(result.strError, "");
    EXPECT_EQ(result.options.venue.MqttUser(), "c");
    EXPECT_EQ(result.options.venue.strMqttId, "hall2");
    EXPECT_EQ(result.options.venue.strMqttPrefix, "museum/quado");
    EXPECT_TRUE(result.options.venue.bMqttDiscovery);
    EXPECT_EQ(result.options.venue.strMetricsFile, "/tmp/q.prom");
}

TEST(VenueOptions, BadValuesAreRefusedAndAPasswordIsNeverRepeated)
{
    const std::vector<std::vector<std::string>> refused = {
        {"--mqtt", "http://broker"},   {"--mqtt", "mqtt://"},        {"--mqtt", "mqtt://host:0"},
        {"--mqtt", "mqtt://host:99999"}, {"--mqtt", "mqtt://ho st"},   {"--mqtt"},
        {"--mqtt-id", "a/b"},          {"--mqtt-id", "kiosk+1"},      {"--mqtt-prefix", "a//b"},
        {"--mqtt-prefix", "#"},        {"--mqtt-discovery=yes"},       {"--metrics-file="},
    };
    for (const auto& args : refused) {
        const StartOptionsResult result = Parse(args);
        EXPECT_NE(result.strError, "") << args.front();
        EXPECT_EQ(result.strError.find('\n'), std::string::npos);
    }
    for (const char* pszArg : {"--mqtt=mqtt://kiosk:s3cret@broker", "--mqtt-password=s3cret"}) {
        const StartOptionsResult result = Parse({pszArg});
        EXPECT_NE(result.strError, "") << pszArg;
        EXPECT_EQ(result.strError.find("s3cret"), std::string::npos) << result.strError;
    }
}

TEST(VenueOptions, PreparingReadsThePasswordAndChecksWhatNeedsTheWholeSet)
{
    VenueOptions options;
    std::string strError;
    // Details without a broker are a mistake worth telling.
    options.strMqttId = "kiosk";
    EXPECT_FALSE(PrepareVenueOptions(options, strError));

    // The password from the environment, which no longer holds it.
    options = Parse({"--mqtt", "mqtt://kiosk@broker"}).options.venue;
    setenv("QUADO_MQTT_PASSWORD", "from-env", 1);
    ASSERT_TRUE(PrepareVenueOptions(options, strError)) << strError;
    EXPECT_EQ(options.strMqttPassword, "from-env");
    EXPECT_EQ(std::getenv("QUADO_MQTT_PASSWORD"), nullptr);
    EXPECT_FALSE(options.strMqttId.empty()) << "the host name stands in";

    // A password needs a user; a file that is not there is named.
    options = Parse({"--mqtt", "mqtt://broker"}).options.venue;
    setenv("QUADO_MQTT_PASSWORD", "x", 1);
    EXPECT_FALSE(PrepareVenueOptions(options, strError));
    options = Parse({"--mqtt", "mqtt://u@broker", "--mqtt-password-file", "/nonexistent/pw"}).options.venue;
    EXPECT_FALSE(PrepareVenueOptions(options, strError));
    EXPECT_NE(strError.find("/nonexistent/pw"), std::string::npos);

    options = Parse({"--metrics-file", "/nonexistent/q.prom"}).options.venue;
    EXPECT_FALSE(PrepareVenueOptions(options, strError));
    EXPECT_NE(strError.find("/nonexistent"), std::string::npos);
}

TEST(VenueOptions, HelpListsEveryOption)
{
    const std::string strHelp = StartOptionsHelp("quado", false);
    for (const char* pszOption : {"--mqtt URL", "--mqtt-user", "--mqtt-password-file", "--mqtt-id", "--mqtt-prefix",
                                  "--mqtt-discovery", "--metrics-file", "QUADO_MQTT_PASSWORD"})
        EXPECT_NE(strHelp.find(pszOption), std::string::npos) << pszOption;
}

} // namespace
