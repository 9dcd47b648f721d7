/** The emoji the chat offers for reactions, and the shortcodes a sent body may hold. */

export interface EmojiEntry {
  emoji: string;
  name: string;
  keywords: readonly string[];
  group: EmojiGroupId;
}

export type EmojiGroupId =
  | "smileys"
  | "gestures"
  | "hearts"
  | "animals"
  | "food"
  | "activities"
  | "objects"
  | "symbols";

export interface EmojiGroup {
  id: EmojiGroupId;
  label: string;
  icon: string;
}

export const EMOJI_GROUPS: readonly EmojiGroup[] = [
  { id: "smileys", label: "Smileys", icon: "😀" },
  { id: "gestures", label: "Gestures", icon: "👍" },
  { id: "hearts", label: "Hearts", icon: "❤️" },
  { id: "animals", label: "Animals", icon: "🐶" },
  { id: "food", label: "Food", icon: "🍎" },
  { id: "activities", label: "Activities", icon: "⚽" },
  { id: "objects", label: "Objects", icon: "💻" },
  { id: "symbols", label: "Symbols", icon: "✅" },
];

// One line per entry: emoji, name and its keywords, separated by "|".
const TABLE: Record<EmojiGroupId, string> = {
  smileys: `😀|grinning|smile happy grin
😃|smiley|happy joy
😄|grinning big|smile laugh happy
😁|beaming|grin teeth
😆|laughing|laugh lol
😅|sweat smile|relief nervous
🤣|rofl|laugh floor
😂|joy|tears laugh
🙂|slight smile|smile calm
😉|wink|flirt
😊|blush|shy happy
😇|innocent|halo angel
😍|heart eyes|love crush
😘|kiss|love
😜|winking tongue|silly joke
🤔|thinking|hmm wonder
🤨|raised brow|doubt skeptic
😐|neutral|meh blank
😴|sleeping|tired zzz
😷|mask|sick ill
🤯|exploding head|mind blown
😎|sunglasses|cool
🥳|partying|party celebrate
😢|cry|sad tear
😭|sobbing|sad cry
😡|pouting|angry mad
😱|screaming|scared fear
🥺|pleading|please puppy
😬|grimacing|awkward oops
🤗|hugging|hug`,
  gestures: `👍|thumbs up|yes like agree
👎|thumbs down|no dislike
👏|clap|applause bravo
🙌|raising hands|hooray praise
🙏|folded hands|please thanks
👋|wave|hello bye
🤝|handshake|deal agree
✌️|victory|peace
🤞|crossed fingers|luck hope
👌|ok|fine perfect
🤙|call me|phone
💪|muscle|strong flex
👀|eyes|look see
🫶|heart hands|love
🤟|love you|rock
👊|fist bump|punch bro
✋|raised hand|stop high five
🫡|salute|respect sir`,
  hearts: `❤️|red heart|love
🧡|orange heart|love
💛|yellow heart|love
💚|green heart|love
💙|blue heart|love
💜|purple heart|love
🖤|black heart|love dark
🤍|white heart|love
💔|broken heart|sad
💕|two hearts|love
💖|sparkling heart|love sparkle
💯|hundred|perfect score`,
  animals: `🐶|dog|puppy pet
🐱|cat|kitten pet
🐭|mouse|rodent
🐰|rabbit|bunny
🦊|fox|sly
🐻|bear|teddy
🐼|panda|bamboo
🐨|koala|eucalyptus
🦁|lion|king
🐮|cow|moo
🐷|pig|oink
🐸|frog|toad
🐵|monkey|ape
🐔|chicken|hen
🦄|unicorn|magic
🐝|bee|honey
🦋|butterfly|insect
🐢|turtle|slow
🐙|octopus|tentacle
🐠|fish|tropical`,
  food: `🍎|apple|fruit
🍌|banana|fruit
🍉|watermelon|fruit summer
🍓|strawberry|berry fruit
🍒|cherries|fruit
🍑|peach|fruit
🍕|pizza|slice
🍔|burger|hamburger
🍟|fries|chips
🌮|taco|mexican
🍣|sushi|fish
🍜|ramen|noodles soup
🍩|donut|doughnut sweet
🍪|cookie|biscuit sweet
🎂|cake|birthday
☕|coffee|tea hot
🍺|beer|drink
🍷|wine|drink
🥂|cheers|toast drink
🍰|shortcake|cake dessert`,
  activities: `⚽|soccer|ball football
🏀|basketball|ball hoop
🏈|football|ball
⚾|baseball|ball
🎾|tennis|ball racket
🏐|volleyball|ball
🎮|game|controller play
🎲|dice|roll random
🎯|target|bullseye aim
🎸|guitar|music rock
🎹|piano|music keys
🎤|microphone|sing mic
🎧|headphones|music audio
🏆|trophy|win prize
🥇|gold medal|first winner
🎉|party popper|celebrate tada
🎊|confetti|celebrate
🎁|gift|present
🚀|rocket|launch ship
🔥|fire|hot lit`,
  objects: `💻|laptop|computer
🖥️|desktop|computer monitor
📱|phone|mobile
⌨️|keyboard|type
🖱️|mouse|click
💡|bulb|idea light
🔋|battery|power
📷|camera|photo
📌|pushpin|pin
📎|paperclip|attach
✏️|pencil|write
📝|memo|note write
📅|calendar|date
⏰|alarm clock|time
🔒|lock|secure
🔑|key|unlock
💰|money bag|cash
📦|package|box cargo
🔔|bell|notify
🔗|link|chain`,
  symbols: `✅|check|done yes
❌|cross|no wrong
⚠️|warning|caution alert
❓|question|ask
❗|exclamation|important
💥|collision|boom
✨|sparkles|shiny magic
⭐|star|favourite
🌟|glowing star|shine
💫|dizzy|spin
♻️|recycle|reuse
🆗|ok button|okay
🔴|red circle|red
🟢|green circle|green
🟡|yellow circle|yellow
🔵|blue circle|blue
➕|plus|add
➖|minus|remove
〰️|wavy dash|wave
💬|speech|chat talk`,
};

export const EMOJI: readonly EmojiEntry[] = EMOJI_GROUPS.flatMap(({ id }) =>
  TABLE[id].split("\n").map((line) => {
    const [emoji, name, words] = line.split("|") as [string, string, string];
    return { emoji, name, keywords: words.split(" "), group: id };
  }),
);

export const QUICK_REACTIONS = ["👍", "❤️", "😄", "🎉", "✅"] as const;

const RECENT_KEPT = 24;
export const RECENT_SHOWN = 16;

/** The recent reactions after using `emoji`: newest first, no repeats. */
export function pushRecent(recent: readonly string[], emoji: string): string[] {
  return [emoji, ...recent.filter((e) => e !== emoji)].slice(0, RECENT_KEPT);
}

const SEARCH_LIMIT = 48;

/** Entries whose name or a keyword starts with the search first, then those containing it. */
export function searchEmoji(query: string): EmojiEntry[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const words = (e: EmojiEntry) => [e.name, ...e.keywords];
  const starts = EMOJI.filter((e) => words(e).some((w) => w.startsWith(q)));
  const contains = EMOJI.filter(
    (e) => !starts.includes(e) && words(e).some((w) => w.includes(q)),
  );
  return [...starts, ...contains].slice(0, SEARCH_LIMIT);
}

const SHORTCODES: Readonly<Record<string, string>> = {
  smile: "😄",
  grin: "😁",
  joy: "😂",
  wink: "😉",
  heart: "❤️",
  thumbsup: "👍",
  "+1": "👍",
  thumbsdown: "👎",
  "-1": "👎",
  fire: "🔥",
  tada: "🎉",
  rocket: "🚀",
  eyes: "👀",
  ok: "👌",
  thinking: "🤔",
  clap: "👏",
  pray: "🙏",
  "100": "💯",
  check: "✅",
  x: "❌",
  warning: "⚠️",
  bug: "🐛",
  sparkles: "✨",
  cry: "😢",
};

/**
 * ":code:" becomes its emoji for every known code, matched without regard to
 * case; an unknown code stays as typed and its closing colon may open the next.
 */
export function replaceShortcodes(body: string): string {
  let out = "";
  let i = 0;
  while (i < body.length) {
    if (body[i] === ":") {
      const close = body.indexOf(":", i + 1);
      if (close > i + 1) {
        const emoji = SHORTCODES[body.slice(i + 1, close).toLowerCase()];
        if (emoji) {
          out += emoji;
          i = close + 1;
          continue;
        }
      }
    }
    out += body[i];
    i++;
  }
  return out;
}

// One code point at a time, so the joiner and the selectors stand alone.
const EMOJI_PART =
  /\p{Extended_Pictographic}|\p{Emoji_Modifier}|\u200d|\ufe0e|\ufe0f|\s/u;
const PICTOGRAPH = /\p{Extended_Pictographic}/gu;

/** A body of 1 to 8 pictographs and nothing else is drawn larger. */
export function isEmojiOnly(body: string): boolean {
  for (const ch of body) if (!EMOJI_PART.test(ch)) return false;
  const count = body.match(PICTOGRAPH)?.length ?? 0;
  return count >= 1 && count <= 8;
}
