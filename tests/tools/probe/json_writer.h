#pragma once
// JSON written as it is made: nothing is kept but the nesting, so a probe of
// a million elements costs the probe no more memory than the work it
// reports. Output is buffered and goes to a C stream.
//
//   JsonWriter j(stdout);
//   j.BeginObject();
//   j.Key("result").Int(0);
//   j.Key("elements").BeginArray();
//   ...
//   j.EndArray();
//   j.EndObject();   // then a line break, and the stream is flushed
//
// Numbers are written as JSON numbers (doubles with the fewest digits that
// read back to the same value; NaN and infinities as null), texts as JSON
// strings (bytes that are not UTF-8 become U+FFFD).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morv::probe {

class JsonWriter {
public:
    // indent: spaces per level, 0 for everything on one line.
    explicit JsonWriter(std::FILE* out, int indent = 2);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next value inside an object.
    JsonWriter& Key(std::string_view key);

    JsonWriter& Null();
    JsonWriter& Bool(bool v);
    JsonWriter& Int(std::int64_t v);
    JsonWriter& Double(double v);
    JsonWriter& String(std::string_view v);

    // Writes what is buffered; false when the stream refused it.
    bool Flush();

private:
    void BeforeValue();
    void NewLine();
    void Put(std::string_view s);
    void Put(char c);
    void Quoted(std::string_view v);
    void Close(char bracket);

    std::FILE* out_;
    int indent_;
    std::string buffer_;
    struct Level {
        bool array = false;
        bool empty = true;
    };
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace morv::probe
