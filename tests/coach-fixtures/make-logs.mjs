// Plays the practice table's own game (practice-table/js/game.js) by a seeded policy and writes
// what the table shows and what was pressed as JSON lines, for the coach's replay test.
//
// The policy plays the program's basic strategy (its tables are read from
// src/strategy/StrategyTables.cpp) and now and then makes a planned mistake: another play the
// table offers, or insurance taken. Every press says whether it was planned as a mistake, and
// how it answered an insurance offer.
//
// Usage: node --experimental-detect-module make-logs.mjs SEED ROUNDS OUTPUT
//   (Node 20 needs the flag to load the page's ES modules, which have no package.json.)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Game, cardName, isBlackjack } from '../../practice-table/js/game.js';
import { makeRandom } from '../../practice-table/js/rng.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const [seedText, roundsText, output] = process.argv.slice(2);
if (!seedText || !roundsText || !output) {
  console.error('usage: make-logs.mjs SEED ROUNDS OUTPUT');
  process.exit(2);
}
const seed = Number(seedText);
const wantedRounds = Number(roundsText);
const MISTAKE_RATE = 0.12;
const INSURANCE_RATE = 0.3;

// The basic strategy tables as the program holds them, ten columns a row (dealer 2..10, A).
function readTables() {
  const source = fs.readFileSync(path.join(here, '../../src/strategy/StrategyTables.cpp'), 'utf8');
  const table = (name) => {
    const match = source.match(new RegExp(`${name} =([^;]*);`));
    if (!match) throw new Error(`no ${name} in StrategyTables.cpp`);
    return [...match[1].matchAll(/"([HSDP]+)"/g)].map((m) => m[1]).join('');
  };
  return { hard: table('kHardTable'), soft: table('kSoftTable'), pair: table('kPairTable') };
}
const TABLES = readTables();
const PLAYS = { H: 'hit', S: 'stand', D: 'double', P: 'split' };

const value = (rank) => (rank === 'A' ? 11 : ['10', 'J', 'Q', 'K'].includes(rank) ? 10 : Number(rank));
const isNumber = (rank) => !['10', 'J', 'Q', 'K', 'A'].includes(rank);

// Decide of src/strategy/Strategy.cpp without the count, for a hand and the dealer's up card.
function decide(cards, up, acesOnlyAsPair) {
  const column = value(up.rank) - 2;
  const hard = cards.reduce((sum, card) => sum + (card.rank === 'A' ? 1 : value(card.rank)), 0);
  let soft = 0;
  let aceSeen = false;
  for (const card of cards) {
    soft += card.rank === 'A' ? (aceSeen ? 1 : 11) : value(card.rank);
    if (card.rank === 'A') aceSeen = true;
  }
  let row = cards.reduce((sum, card) => sum + value(card.rank), 0);
  if (row < 8) row = 8;
  else if (row > 21) row = hard;
  row = Math.min(row, 17);
  let hardAnswer = row >= 8 ? TABLES.hard[(row - 8) * 10 + column] : 'S';
  const best = soft <= 21 ? soft : hard;
  if (best >= 18 && best <= 21) hardAnswer = 'S';
  let answer = null;
  if (cards.length === 2) {
    const [left, right] = cards;
    if (left.rank === right.rank) {
      if (!acesOnlyAsPair || left.rank === 'A') answer = TABLES.pair[(value(left.rank) - 2) * 10 + column];
    } else if (left.rank === 'A' && isNumber(right.rank)) {
      answer = TABLES.soft[(value(right.rank) - 2) * 10 + column];
    } else if (right.rank === 'A' && isNumber(left.rank)) {
      answer = TABLES.soft[(value(left.rank) - 2) * 10 + column];
    }
  } else if (hard !== soft && soft >= 13 && soft <= 20) {
    answer = TABLES.soft[(soft - 13) * 10 + column];
  }
  let play = answer ?? hardAnswer;
  if (play === 'D' && cards.length > 2) play = 'H';
  return PLAYS[play];
}

// DecideOffered: a pair that cannot be split plays by its totals, a double not offered is a hit.
function advice(cards, up, buttons) {
  let play = decide(cards, up, false);
  if (play === 'split' && !buttons.includes('split')) {
    play = decide(cards, up, true);
    if (play === 'split') play = 'hit';
  }
  if (play === 'double' && !buttons.includes('double')) play = 'hit';
  return play;
}

const lines = [];
let lastTable = null;
let game = null;
const log = (event) => lines.push(JSON.stringify(event));

// The table as the page logs it (main.js tableEvent), once per change.
function update() {
  if (!game || (game.screen !== 'table' && game.screen !== 'ok')) return;
  const hand = game.hands[game.active];
  const aside = game.hands.filter((other, i) => i !== game.active);
  const table = {
    ev: 'table',
    player: hand ? hand.cards.map(cardName) : [],
    ...(aside.length ? { aside: aside.flatMap((other) => other.cards.map(cardName)) } : {}),
    dealer: game.dealer.map(cardName),
    buttons: game.buttons(),
    chip: game.chip,
    autodeal: game.autoDeal,
    insurance: game.insuranceOffered,
  };
  const key = JSON.stringify(table);
  if (key !== lastTable) {
    lastTable = key;
    lines.push(key);
  }
}

// The game's own account of each hand's result and of each game's end, as the page logs it.
const onEvent = (event) => log(event);
game = new Game({ seed, rounds: 25, speed: 0, onChange: update, onEvent });
// The page runs a change of several steps (a deal, the cards of a split, the dealer's play) on
// timers, busy meanwhile, and shows the table after each step. Here the steps run at once, but
// the table is still logged as it stands when they begin and after each one, as the page
// shows it, so that the log holds the busy tables a reader of the page sees.
game.steps = (delay, ...functions) => {
  game.pending++;
  update();
  functions.forEach((step, index) => {
    step();
    if (index === functions.length - 1) game.pending--;
    update();
  });
};
const random = makeRandom(seed * 31 + 7);
let rounds = 0;
let presses = 0;

function press(control, truth = {}) {
  log({ ev: 'press', control, ...truth });
  game.press(control);
  if (++presses > 100000) throw new Error('the policy is stuck');
}

while (rounds < wantedRounds || game.phase !== 'betting') {
  switch (game.screen) {
    case 'letsplay': press('letsplay'); continue;
    case 'sidebet': press('sidebet-none'); continue;
    case 'ok': press('ok'); continue;
    case 'score': press('score-continue'); continue;
    case 'endpanel': press('endpanel-continue'); continue;
    default: break;
  }
  if (game.phase === 'betting') {
    const chip = random.pick([10, 10, 25, 50]);
    if (chip !== game.chip) press(`chip${chip}`);
    press('deal');
    rounds++;
    continue;
  }
  if (game.phase !== 'player') throw new Error(`unexpected phase ${game.phase}`);
  const hand = game.hands[game.active];
  const buttons = game.buttons();
  const up = game.dealer[0];
  const truth = {};
  if (game.insuranceOffered) {
    // The first decision answers the offer; a blackjack on either side then ends the round
    // before the decision is played.
    const ends = game.dealerHasBlackjack() || isBlackjack(hand.cards);
    if (random.next() < INSURANCE_RATE) {
      press('insurance', { insurance: 'taken', planned: true, played: false });
      continue;
    }
    truth.insurance = 'declined';
    truth.played = !ends;
  }
  const advised = advice(hand.cards, up, buttons);
  let play = advised;
  const offered = ['hit', 'stand', 'double', 'split'].filter((name) => buttons.includes(name));
  if (random.next() < MISTAKE_RATE && offered.length > 1) {
    const others = offered.filter((name) => name !== advised);
    play = others[random.int(others.length)];
  }
  press(play, { ...truth, planned: play !== advised });
}

fs.writeFileSync(output, lines.join('\n') + '\n');
console.log(`${output}: ${rounds} rounds, ${lines.length} lines`);
