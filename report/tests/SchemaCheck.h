/*
 * Walks a JSON value and its schema together and collects each mismatch as a line of text instead
 * of stopping at the first. problems loads the named schema and hands it to check, which goes
 * through the schema's keywords one by one and calls itself for members, array elements and
 * references. Each recursive call adds to the same list and carries the path of the value it looks
 * at. Parsed schema files are kept between calls, so one object can check many values against one
 * folder.
 */
#pragma once

// Checks a JSON value against the part of JSON Schema that this folder's schema files use: type,
// const, minimum, required, properties, additionalProperties false, items, $ref into the same
// or a sibling file, and the pattern of a decimal count. Any other keyword is a problem of its
// own, so that a schema change cannot pass unchecked.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class SchemaCheck {
public:
    // The folder is the base for each file name, both those given to problems and those a $ref
    // names.
    explicit SchemaCheck(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Every way in which value breaks the schema in file, one line each; empty when it fits.
    std::vector<std::string> problems(const nlohmann::json& value, const std::string& file) {
        std::vector<std::string> found;
        check(value, load(file), file, "", found);
        return found;
    }

private:
    // The pattern is compared as text and not run as a regular expression, so it must stay the
    // exact string the schemas hold and must agree with isDecimalCount.
    static constexpr const char* decimalCountPattern = "^(0|[1-9][0-9]*)$";

    // Parses a file on first use and answers later requests from files_. A missing or malformed
    // file makes json::parse throw, and then nothing is kept. The returned reference must outlast
    // further loads, since check still iterates one schema while a $ref loads another; std::map
    // keeps references to its elements valid when it grows.
    const nlohmann::json& load(const std::string& file) {
        auto known = files_.find(file);
        if (known == files_.end()) {
            std::ifstream in(folder_ / file);
            known = files_.emplace(file, nlohmann::json::parse(in)).first;
        }
        return known->second;
    }

    // An integer satisfies both "integer" and "number", while 3.0 is stored as a floating-point
    // value and satisfies only "number". A type name not listed here matches nothing, so the value
    // is reported.
    static bool hasType(const nlohmann::json& value, const std::string& type) {
        return (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
               (type == "string" && value.is_string()) ||
               (type == "boolean" && value.is_boolean()) || (type == "null" && value.is_null()) ||
               (type == "integer" && value.is_number_integer()) ||
               (type == "number" && value.is_number());
    }

    // Accepts "0" and "120"; refuses "", "007" and "-1". Being text, the count may be longer than
    // an integer type could hold.
    static bool isDecimalCount(const std::string& text) {
        if (text.empty() || (text.size() > 1 && text[0] == '0'))
            return false;
        return text.find_first_not_of("0123456789") == std::string::npos;
    }

    // Each keyword judges only the kind of value it applies to, and leaves a wrong kind to the
    // "type" keyword, so that one mistake is not reported several times.
    void check(const nlohmann::json& value, const nlohmann::json& schema, const std::string& file,
               const std::string& path, std::vector<std::string>& found) {
        const std::string at = path.empty() ? "/" : path;
        for (const auto& [keyword, rule] : schema.items()) {
            if (keyword == "$schema" || keyword == "title" || keyword == "$defs") {
                continue; // annotations
            } else if (keyword == "properties") {
                // A documented member that is absent is passed over here; only "required" makes
                // its absence a problem.
                for (const auto& [name, member] : rule.items()) {
                    if (value.is_object() && value.contains(name))
                        check(value[name], member, file, path + "/" + name, found);
                }
            } else if (keyword == "$ref") {
                const std::string ref = rule;
                // The reference must contain a '#'. "#/$defs/count" has it at 0, so the current
                // file is used; "other.json#/$defs/count" loads other.json. Both then look up the
                // pointer "/$defs/count". The target becomes the current file for the nested
                // check, so that its own local references resolve there.
                const auto hash = ref.find('#');
                const std::string target = hash == 0 ? file : ref.substr(0, hash);
                const nlohmann::json::json_pointer pointer(ref.substr(hash + 1));
                check(value, load(target).at(pointer), target, path, found);
            } else if (keyword == "type") {
                // A single type name is wrapped in an array so that one loop serves both forms;
                // matching one of the names is enough.
                const auto types = rule.is_array() ? rule : nlohmann::json::array({rule});
                bool any = false;
                for (const auto& type : types)
                    any = any || hasType(value, type);
                if (!any)
                    found.push_back(at + ": not of type " + rule.dump());
            } else if (keyword == "const") {
                if (value != rule)
                    found.push_back(at + ": not " + rule.dump());
            } else if (keyword == "minimum") {
                if (value.is_number() && value.get<double>() < rule.get<double>())
                    found.push_back(at + ": below " + rule.dump());
            } else if (keyword == "pattern" && rule == decimalCountPattern) {
                if (value.is_string() && !isDecimalCount(value))
                    found.push_back(at + ": not a decimal count");
            } else if (keyword == "required") {
                for (const auto& name : rule) {
                    if (value.is_object() && !value.contains(name))
                        found.push_back(at + ": lacks " + name.get<std::string>());
                }
            } else if (keyword == "additionalProperties" && rule == false) {
                if (!value.is_object())
                    continue;
                // value returns a copy, or an empty object when the schema documents no
                // properties; binding it to a const reference keeps it alive to the end of this
                // block.
                const nlohmann::json& properties =
                    schema.value("properties", nlohmann::json::object());
                for (const auto& member : value.items()) {
                    if (!properties.contains(member.key()))
                        found.push_back(at + ": undocumented key " + member.key());
                }
            } else if (keyword == "items") {
                if (!value.is_array())
                    continue;
                for (std::size_t i = 0; i < value.size(); ++i)
                    check(value[i], rule, file, path + "/" + std::to_string(i), found);
            } else {
                // This also catches a pattern other than the decimal count and an
                // additionalProperties that is not false, because the branches above test the rule
                // as well as the keyword.
                found.push_back(at + ": unsupported schema keyword " + keyword);
            }
        }
    }

    std::filesystem::path folder_;
    std::map<std::string, nlohmann::json> files_;
};
