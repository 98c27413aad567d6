#include "mixer/programprocesses.h"

namespace mixer {

ProgramProcesses::Process ProgramProcesses::Find(std::uint32_t processId) {
  auto held = held_.find(processId);
  ProcessSystem::Opened opened;
  if (held != held_.end()) {
    Held& process = held->second;
    process.LastReading = reading_;
    if (process.Opened.Handle) {
      // While the handle is held no other process can take the id: sessions that still name it
      // belong to this process, also once it ended.
      if (process.Known.Now != Process::State::Ended && system_.HasEnded(process.Opened.Handle)) {
        process.Known = Process{};
      }
      return process.Known;
    }
    // One that could not be opened is asked for again: it may have ended, and its id may
    // name another process by now.
    const ProcessSystem::Opening again = system_.Open(processId, opened);
    if (again == ProcessSystem::Opening::Denied) return process.Known;
    Release(process);
    held_.erase(held);
    if (again == ProcessSystem::Opening::Gone) return Process{};
  } else {
    switch (system_.Open(processId, opened)) {
      case ProcessSystem::Opening::Gone:
        return Process{};
      case ProcessSystem::Opening::Denied: {
        Held denied;
        denied.Id = processId;
        denied.Known.Now = Process::State::Unnamed;
        denied.LastReading = reading_;
        return held_.emplace(processId, std::move(denied)).first->second.Known;
      }
      case ProcessSystem::Opening::Opened:
        break;
    }
  }
  Held& process = held_[processId];
  process.Id = processId;
  process.Opened = opened;
  process.LastReading = reading_;
  const auto known = remembered_.find(Key{processId, opened.Created});
  if (known != remembered_.end()) {
    process.Known = known->second;
  } else {
    system_.LookUp(opened.Handle, process.Known.ProgramId, process.Known.Name);
    process.Known.Now =
        process.Known.ProgramId.empty() ? Process::State::Unnamed : Process::State::Running;
    if (process.Known.Now == Process::State::Unnamed) process.Known.Name.clear();
  }
  process.Wait = system_.Watch(opened.Handle);
  return process.Known;
}

void ProgramProcesses::EndReading() {
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->second.LastReading == reading_) {
      ++it;
      continue;
    }
    Release(it->second);
    it = held_.erase(it);
  }
}

void ProgramProcesses::Clear() {
  for (auto& [id, process] : held_) Release(process);
  held_.clear();
}

void ProgramProcesses::Release(Held& held) {
  if (!held.Opened.Handle) return;
  // Without a creation time a later process with the id could not be told from this one.
  if (held.Known.Now != Process::State::Ended && held.Opened.Created != 0) {
    const Key key{held.Id, held.Opened.Created};
    if (remembered_.insert_or_assign(key, held.Known).second) rememberedOrder_.push_back(key);
    if (rememberedOrder_.size() > MaxRemembered) {
      remembered_.erase(rememberedOrder_.front());
      rememberedOrder_.pop_front();
    }
  }
  system_.Close(held.Opened.Handle, held.Wait);
  held.Opened = {};
  held.Wait = nullptr;
}

}  // namespace mixer
