#pragma once

#include "presets/PresetFile.h"
#include "protocol/PresetData.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    Two sounds side by side: every parameter of a preset's block, grouped by effect
    block, named as the panels name it and shown in the units they show (on/off, %,
    the effect type's name, dB, the cabinet's slot, the tempo). A side is a preset's
    dump, or the current sound: a stored preset whose controls stand as the
    controller table holds them now (what the user or the unit has changed since).
*/
namespace PresetCompare
{
enum class Kind
{
    onOff,
    percent,
    delayType,
    reverbType,
    chorusType,
    modulationType,
    chainOrder,  // delay and reverb: in parallel or one after the other
    driveOrder,  // overdrive and distortion
    boostLevel,  // dB
    cabinet,     // impulse-response slot
    tempo
};

struct Parameter
{
    const char* block; // "Delay", "Reverb", ...
    const char* name;  // "Level"
    int offset;        // in the parameter block
    int controlId;     // the control of the table that mirrors it; -1 for none
    Kind kind;
};

/** Every parameter shown, block by block in the panels' order. */
const std::vector<Parameter>& parameters();

struct Side
{
    juce::String title; // "01 A. Clean Verse", "Current sound", a library entry's name
    SDevCtrl block {};
    const DynamicMidiCC* live = nullptr; // the current sound's controls, or none
};

Side sideOfDump (const PresetFile::Dump& dump, const juce::String& title);

/** The value as the controller table keeps it: what two sides are compared by. */
int tableValue (const Parameter&, const Side&);

/** The value in the units the panels show. */
juce::String valueText (const Parameter&, const Side&);

struct Row
{
    const Parameter* parameter = nullptr;
    juce::String left, right;
    bool differs = false;
};

std::vector<Row> compare (const Side& left, const Side& right);

/** Whether any parameter differs (the current sound against its stored preset). */
bool anyDifference (const Side& left, const Side& right);

/** The percent byte a live 0-127 value stands for (as a knob set it; the nearest one
    for a value no percent gives). */
int percentOfTable (int value);
} // namespace PresetCompare
