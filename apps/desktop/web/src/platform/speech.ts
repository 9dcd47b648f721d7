import type { SpeechEngine } from "../base/notify/spoken";

/** The page's speech engine over speechSynthesis: local voices only. */
export function webSpeechEngine(
  synth: SpeechSynthesis | undefined,
): SpeechEngine | null {
  if (!synth || typeof SpeechSynthesisUtterance === "undefined") return null;
  const local = () => synth.getVoices().filter((v) => v.localService);
  return {
    voices: () =>
      local().map((v) => ({ uri: v.voiceURI, name: v.name, lang: v.lang })),
    onVoicesChanged(listener) {
      synth.addEventListener("voiceschanged", listener);
      return () => synth.removeEventListener("voiceschanged", listener);
    },
    speak(text, options, onEnd) {
      const voices = local();
      const voice =
        voices.find((v) => v.voiceURI === options.voiceUri) ??
        voices.find((v) => v.default) ??
        voices[0];
      if (!voice) return onEnd();
      const u = new SpeechSynthesisUtterance(text);
      u.voice = voice;
      u.rate = Math.min(2, Math.max(0.5, options.rate));
      u.volume = Math.min(1, Math.max(0, options.volume));
      u.onend = () => onEnd();
      u.onerror = () => onEnd();
      synth.speak(u);
    },
    cancel: () => synth.cancel(),
  };
}
