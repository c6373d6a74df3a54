/*
 * Carries one rank's record as a MessagePack map: encoding builds a JSON object with a key per
 * field, decoding looks each key up again with at(). Both functions must agree on the key names
 * and on the order of numbers in a run's flat list. Input that does not fit leaves the decoder as
 * std::invalid_argument.
 */
#include "cluster/RankRecord.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using nlohmann::json;

std::vector<std::uint8_t> encodeRankRecord(const RankRecord& record) {
    json runs = json::array();
    for (const RunTiming& run : record.runs) {
        // Flat pairs: start and end of the run, then of each worker.
        std::vector<std::uint64_t> stamps{run.startUs, run.endUs};
        for (const WorkerTiming& worker : run.workers) {
            stamps.push_back(worker.startUs);
            stamps.push_back(worker.endUs);
        }
        runs.push_back(std::move(stamps));
    }
    const json value = {{"host", record.host},
                        {"processors", record.processors},
                        {"cpuModel", record.cpuModel},
                        {"durationMs", record.durationMs},
                        {"bounds", record.bounds},
                        {"runs", std::move(runs)},
                        {"barrierLeftUs", record.barrierLeftUs}};
    return json::to_msgpack(value);
}

RankRecord decodeRankRecord(std::span<const std::uint8_t> bytes) {
    try {
        const json value = json::from_msgpack(bytes.begin(), bytes.end());
        RankRecord record;
        record.host = value.at("host").get<std::string>();
        record.processors = value.at("processors").get<std::uint32_t>();
        record.cpuModel = value.at("cpuModel").get<std::string>();
        record.durationMs = value.at("durationMs").get<std::uint32_t>();
        record.bounds = value.at("bounds").get<std::vector<std::string>>();
        for (const json& stamps : value.at("runs")) {
            const auto flat = stamps.get<std::vector<std::uint64_t>>();
            // No worker count is stored, it follows from the length: {100, 200, 100, 150, 110,
            // 200} is a run from 100 to 200 with two workers, while a list of five would leave a
            // start without its end.
            if (flat.size() < 2 || flat.size() % 2 != 0)
                throw std::invalid_argument("a run's stamps do not pair up");
            RunTiming run;
            run.startUs = flat[0];
            run.endUs = flat[1];
            for (std::size_t i = 2; i < flat.size(); i += 2)
                run.workers.push_back(WorkerTiming{flat[i], flat[i + 1]});
            record.runs.push_back(std::move(run));
        }
        record.barrierLeftUs = value.at("barrierLeftUs").get<std::vector<std::uint64_t>>();
        return record;
    } catch (const json::exception& error) {
        // Malformed bytes, a missing key and a wrong type all arrive here as json::exception. The
        // exception thrown above for unpaired stamps is not one, so it passes with its own text.
        throw std::invalid_argument(std::string("not a rank's record: ") + error.what());
    }
}
