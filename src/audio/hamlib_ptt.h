#pragma once

#include <string>

#include "audio/ptt.h"

namespace stentor {

// PTT through hamlib: a rig model on a port, or rigctld over TCP (hamlib's network rig).
// Hamlib's own messages are silenced: they would land on the terminal.
class HamlibPtt final : public Ptt {
 public:
  explicit HamlibPtt(const PttWiring& wiring);
  ~HamlibPtt() override;
  HamlibPtt(const HamlibPtt&) = delete;
  HamlibPtt& operator=(const HamlibPtt&) = delete;

  bool Usable(std::string* problem) override;
  bool Open(std::string* problem) override;
  void Close() override;
  bool Set(bool keyed, std::string* problem) override;
  std::optional<double> FrequencyMhz() override;

 private:
  int Model() const;
  std::string Port() const;
  std::string Name() const;

  PttWiring wiring_;
  void* rig_ = nullptr;  // RIG*, kept out of this header
};

}  // namespace stentor
