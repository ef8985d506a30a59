// Build-time generator of the incoming-call ring ("assets/incoming_call.wav").
//
//   kivo_ring_tone <output.wav>
//
// Writes one ring cycle as 16-bit mono PCM at 22,050 Hz in a RIFF/WAVE file:
// two bursts of a two-tone chord (440 Hz and 480 Hz, the classic telephone
// ring), 0.4 s each with 0.2 s between them, then 2 s of silence, so that a
// player looping the file rings like a phone. Every burst fades in and out
// over 10 ms, so the loop has no clicks. The output is written whole to a
// temporary file and renamed, so a failed run never leaves half a file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void appendLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

void appendText(std::vector<unsigned char>& out, const char* text) {
  for (const char* c = text; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
}

// Samples of one ring cycle.
std::vector<std::int16_t> ringCycle() {
  const auto seconds = [](double s) { return static_cast<int>(std::lround(s * kRate)); };
  const int burst = seconds(0.4);
  const int gap = seconds(0.2);
  const int pause = seconds(2.0);
  const int fade = seconds(0.01);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(2 * burst + gap + pause));
  const auto tone = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / kRate;
      double envelope = 1.0;
      if (i < fade) envelope = static_cast<double>(i) / fade;
      if (count - 1 - i < fade) envelope = static_cast<double>(count - 1 - i) / fade;
      const double value = 0.5 * (std::sin(2 * kPi * 440 * t) + std::sin(2 * kPi * 480 * t)) * envelope;
      samples.push_back(static_cast<std::int16_t>(std::lround(value * 0.6 * 32767)));
    }
  };
  const auto silence = [&](int count) { samples.insert(samples.end(), static_cast<std::size_t>(count), 0); };
  tone(burst);
  silence(gap);
  tone(burst);
  silence(pause);
  return samples;
}

std::vector<unsigned char> wave(const std::vector<std::int16_t>& samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<unsigned char> out;
  out.reserve(44 + dataBytes);
  appendText(out, "RIFF");
  appendLe(out, 36 + dataBytes, 4);
  appendText(out, "WAVE");
  appendText(out, "fmt ");
  appendLe(out, 16, 4);          // size of the format chunk
  appendLe(out, 1, 2);           // PCM
  appendLe(out, 1, 2);           // mono
  appendLe(out, kRate, 4);       // sample rate
  appendLe(out, kRate * 2, 4);   // bytes per second
  appendLe(out, 2, 2);           // block align
  appendLe(out, 16, 2);          // bits per sample
  appendText(out, "data");
  appendLe(out, dataBytes, 4);
  for (std::int16_t s : samples) appendLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivo_ring_tone <output.wav>\n");
    return 2;
  }
  const std::string target = argv[1];
  const std::string temporary = target + ".part";
  const std::vector<unsigned char> bytes = wave(ringCycle());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    std::perror(temporary.c_str());
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::perror(target.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
